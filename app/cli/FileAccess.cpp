#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <QString>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ravelin::cli {

std::filesystem::path NativePath(const std::string& name) {
#ifdef _WIN32
    return std::filesystem::path(QString::fromStdString(name).toStdWString());
#else
    return std::filesystem::path(name);
#endif
}

std::string NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native()).toStdString();
#else
    return path.native();
#endif
}

int OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _wopen(NativePath(path).c_str(), _O_RDONLY | _O_BINARY);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

void CloseFile(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
}

std::int64_t ReadSome(int fd, char* to, std::size_t n) {
    if (n > (std::size_t{1} << 30))
        n = std::size_t{1} << 30;
    for (;;) {
#ifdef _WIN32
        const std::int64_t got = _read(fd, to, static_cast<unsigned>(n));
#else
        const std::int64_t got = ::read(fd, to, n);
#endif
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::int64_t ReadAt(int fd, char* to, std::size_t n, std::uint64_t offset) {
#ifdef _WIN32
    // Each reader has its own descriptor, so a seek before the read is as good.
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0)
        return -1;
    return ReadSome(fd, to, n);
#else
    if (n > (std::size_t{1} << 30))
        n = std::size_t{1} << 30;
    for (;;) {
        const std::int64_t got = ::pread(fd, to, n, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
#endif
}

std::int64_t SeekFile(int fd, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _lseeki64(fd, offset, whence);
#else
    return ::lseek(fd, static_cast<off_t>(offset), whence);
#endif
}

bool DescribeFile(int fd, std::uint64_t& size, bool& regular) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        return false;
    regular = (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    regular = S_ISREG(st.st_mode);
#endif
    size = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool IsTerminal(std::FILE* f) {
#ifdef _WIN32
    return _isatty(_fileno(f));
#else
    return ::isatty(fileno(f));
#endif
}

void SetBinary(std::FILE* f) {
#ifdef _WIN32
    _setmode(_fileno(f), _O_BINARY);
#else
    (void)f;
#endif
}

} // namespace ravelin::cli

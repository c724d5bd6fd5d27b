/*
 * Gives callers one set of file functions over the differing calls of Windows and POSIX.
 * Descriptors are plain ints that the caller closes; a failed call on one returns a negative
 * number or false and leaves the reason in errno. Folders go through FolderHandle, which reports
 * by error_code: open it, call next until it returns false, and pass a listed name to openFile.
 */
#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <QString>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ravelin::cli {

// Windows paths are UTF-16, so the name is decoded as UTF-8 there; elsewhere its bytes pass
// unchanged, and a name that is not UTF-8 still opens.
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
    // Keeps the count within what _read accepts. A request for 3 GiB thus returns at most 1 GiB,
    // and callers must go on from the count they get.
    if (n > (std::size_t{1} << 30))
        n = std::size_t{1} << 30;
    for (;;) {
#ifdef _WIN32
        const std::int64_t got = _read(fd, to, static_cast<unsigned>(n));
#else
        const std::int64_t got = ::read(fd, to, n);
#endif
        // A signal that arrives before any byte is read is no failure, so the call is repeated.
        // Zero means the end of the file.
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
    // Only a regular file's st_size is used as a length: 0 with `regular` false means unknown, not
    // empty.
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

#ifdef _WIN32

struct FolderHandle::State {
    std::filesystem::path path;
    std::filesystem::directory_iterator it;
    bool started = false;
};

std::unique_ptr<FolderHandle> FolderHandle::open(const std::filesystem::path& path, std::error_code& ec) {
    auto state = std::make_unique<State>();
    state->path = path;
    state->it = std::filesystem::directory_iterator(path, ec);
    if (ec)
        return nullptr;
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::move(state)));
}

bool FolderHandle::next(std::string& name, Type& type, std::error_code& ec) {
    auto& it = state_->it;
    // A new directory_iterator already stands on the first entry, so moving it on the first call
    // would lose that entry.
    if (state_->started)
        it.increment(ec);
    state_->started = true;
    if (ec || it == std::filesystem::directory_iterator())
        return false;
    name = NameOf(it->path().filename());
    std::error_code typeEc;
    // The link test comes first because the other two look through a link at its target. With its
    // own typeEc, a failed test makes the entry Other and does not end the listing.
    type = it->is_symlink(typeEc)        ? Type::Link
           : it->is_directory(typeEc)    ? Type::Folder
           : it->is_regular_file(typeEc) ? Type::Regular
                                         : Type::Other;
    return true;
}

int FolderHandle::openFile(const char* name) const {
    return OpenForReading(NameOf(state_->path / NativePath(name)));
}

#else

struct FolderHandle::State {
    DIR* dir = nullptr;
};

std::unique_ptr<FolderHandle> FolderHandle::open(const std::filesystem::path& path, std::error_code& ec) {
    DIR* const dir = ::opendir(path.c_str());
    if (!dir) {
        ec.assign(errno, std::generic_category());
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->dir = dir;
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::move(state)));
}

bool FolderHandle::next(std::string& name, Type& type, std::error_code& ec) {
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* const e = ::readdir(state_->dir);
        if (!e) {
            if (errno != 0)
                ec.assign(errno, std::generic_category());
            return false;
        }
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        name = e->d_name;
        unsigned char t = e->d_type;
        if (t == DT_UNKNOWN) {
            // Some file systems do not say in the listing.
            struct stat st;
            // AT_SYMLINK_NOFOLLOW describes a link as itself, as d_type would. If the call fails,
            // t stays DT_UNKNOWN and the entry ends as Other.
            if (::fstatat(dirfd(state_->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                t = S_ISDIR(st.st_mode) ? DT_DIR
                    : S_ISREG(st.st_mode) ? DT_REG
                    : S_ISLNK(st.st_mode) ? DT_LNK
                                          : DT_FIFO;
        }
        type = t == DT_DIR ? Type::Folder
               : t == DT_REG ? Type::Regular
               : t == DT_LNK ? Type::Link
                             : Type::Other;
        return true;
    }
}

int FolderHandle::openFile(const char* name) const {
    // Looks the name up in the folder already open, so its path is not resolved again.
    return ::openat(dirfd(state_->dir), name, O_RDONLY | O_CLOEXEC);
}

#endif

FolderHandle::FolderHandle(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because deleting State needs its complete type. The DIR must be closed by hand,
// which also ends the descriptor dirfd gave.
FolderHandle::~FolderHandle() {
#ifndef _WIN32
    if (state_ && state_->dir)
        ::closedir(state_->dir);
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

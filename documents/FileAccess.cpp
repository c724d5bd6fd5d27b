/*
 * Wraps the file, terminal and folder calls of Windows and POSIX systems, one set or the other
 * being picked at compile time. Descriptors from OpenForReading or openFile belong to the caller,
 * who passes them to the reading calls and ends with CloseFile. A FolderHandle keeps what its
 * system needs to reach the folder again: a path on Windows, an open descriptor elsewhere. Both
 * list and openFile work from that state, and the entry names list hands out are in the form
 * openFile takes.
 */
#include "documents/FileAccess.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <QString>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ravelin {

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
    // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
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

// One call may give fewer bytes than asked for, so a short count is not the end of the file; 0 is,
// when n was above 0.
std::int64_t ReadSome(int fd, char* to, std::size_t n) {
    // The cap of 1073741824 bytes lets the count fit the unsigned argument of _read and its result
    // fit an int.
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

// On Windows this moves the descriptor's position, while pread leaves it alone, so code for both
// systems cannot mix it with ReadSome and count on the position.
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
    // Only a regular file has a size worth reporting; a pipe or device gives 0 and still succeeds,
    // so callers must look at `regular` before trusting the size.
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

bool IsPipe(std::FILE* f) {
#ifdef _WIN32
    struct _stat64 st;
    return _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFIFO;
#else
    struct stat st;
    return ::fstat(fileno(f), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
#endif
}

bool PipeReaderGone(std::FILE* f) {
#if defined(__linux__)
    // No events are asked for because poll reports POLLERR regardless, and the zero timeout makes
    // it return at once.
    pollfd p{fileno(f), 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
#else
    (void)f;
    return false;
#endif
}

#ifdef _WIN32

struct FolderHandle::State {
    std::filesystem::path path;
};

std::unique_ptr<FolderHandle> FolderHandle::open(const std::string& name, std::error_code& ec) {
    std::filesystem::path path = NativePath(name);
    // Something that exists but is no folder gives false with `ec` clear, so the error is filled
    // in below; otherwise the caller would get null without a reason.
    if (!std::filesystem::is_directory(path, ec)) {
        if (!ec)
            ec = std::make_error_code(std::errc::not_a_directory);
        return nullptr;
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::make_unique<State>(State{std::move(path)})));
}

bool FolderHandle::list(EntryCall call, void* f, std::error_code& ec) {
    std::filesystem::directory_iterator it(state_->path, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // The link test comes first because is_directory and is_regular_file follow links. A
        // failed query goes into typeEc, so that entry falls through to Other and the listing goes
        // on.
        const Type type = it->is_symlink(typeEc)        ? Type::Link
                          : it->is_directory(typeEc)    ? Type::Folder
                          : it->is_regular_file(typeEc) ? Type::Regular
                                                        : Type::Other;
        // The name is a temporary that lives only for this call, so a callback that keeps it must
        // copy it.
        call(f, NameOf(it->path().filename()), type);
    }
    return !ec;
}

int FolderHandle::openFile(const char* name) const {
    return OpenForReading(NameOf(state_->path / NativePath(name)));
}

#else

struct FolderHandle::State {
    int fd = -1;
};

std::unique_ptr<FolderHandle> FolderHandle::open(const std::string& path, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return nullptr;
    }
    return std::unique_ptr<FolderHandle>(new FolderHandle(std::make_unique<State>(State{fd})));
}

namespace {
// Turns the listing's type byte into a Type, asking the system only for DT_UNKNOWN. If that fails
// too, the byte stays unknown and the entry becomes Other; DT_FIFO merely stands for the remaining
// kinds, which also end as Other.
FolderHandle::Type TypeOf(int folder, const char* name, unsigned char t) {
    if (t == DT_UNKNOWN) {
        // Some file systems do not say in the listing.
        struct stat st;
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            t = S_ISDIR(st.st_mode) ? DT_DIR
                : S_ISREG(st.st_mode) ? DT_REG
                : S_ISLNK(st.st_mode) ? DT_LNK
                                      : DT_FIFO;
    }
    return t == DT_DIR ? FolderHandle::Type::Folder
           : t == DT_REG ? FolderHandle::Type::Regular
           : t == DT_LNK ? FolderHandle::Type::Link
                         : FolderHandle::Type::Other;
}
// Each test runs only if the one before found no terminator, so a short name is not read past its
// end: ".a" fails at its second character, "..." at its third.
bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}
} // namespace

#ifdef __linux__
// The entries straight from the system into a buffer on the stack: a folder costs no
// allocation and no status call, which a tree of thousands of folders notices.
bool FolderHandle::list(EntryCall call, void* f, std::error_code& ec) {
    // The records are read in place as dirent64, whose 64-bit fields need this alignment. The next
    // getdents64 call overwrites them, names included.
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(state_->fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ec.assign(errno, std::generic_category());
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            // Records vary in length, so the step comes from the record itself; `e` still points
            // at the current one.
            at += e->d_reclen;
            if (!IsDots(e->d_name))
                call(f, e->d_name, TypeOf(state_->fd, e->d_name, e->d_type));
        }
    }
}
#else
bool FolderHandle::list(EntryCall call, void* f, std::error_code& ec) {
    // The listing gets a descriptor of its own: closedir closes it, the folder stays open.
    const int fd = ::dup(state_->fd);
    // The duplicate shares its read position with the original descriptor, so listing moves both.
    DIR* const dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        ec.assign(errno, std::generic_category());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared every round because the callback may have left a value there.
        errno = 0;
        const dirent* const e = ::readdir(dir);
        if (!e)
            break;
        if (!IsDots(e->d_name))
            call(f, e->d_name, TypeOf(state_->fd, e->d_name, e->d_type));
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        ec.assign(error, std::generic_category());
    return error == 0;
}
#endif

int FolderHandle::openFile(const char* name) const {
    // The name is resolved against the open descriptor, so it still works if the folder has been
    // renamed since.
    return ::openat(state_->fd, name, O_RDONLY | O_CLOEXEC);
}

#endif

FolderHandle::FolderHandle(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because destroying state_ needs the complete State, which the header only declares.
FolderHandle::~FolderHandle() {
#ifndef _WIN32
    if (state_ && state_->fd >= 0)
        ::close(state_->fd);
#endif
}

void SetBinary(std::FILE* f) {
#ifdef _WIN32
    _setmode(_fileno(f), _O_BINARY);
#else
    (void)f;
#endif
}

} // namespace ravelin

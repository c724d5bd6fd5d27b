#pragma once

// The few calls on files and terminals the tool makes, in one place for both systems.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace ravelin {

// Names are UTF-8 on Windows (the arguments come through the wide-character API) and the
// system's own bytes elsewhere; these turn them into paths and back without the ANSI code
// page, which would lose every letter it lacks.
std::filesystem::path NativePath(const std::string& name);
std::string NameOf(const std::filesystem::path& path);

// A file descriptor opened for reading, or -1 with errno set.
int OpenForReading(const std::string& path);
void CloseFile(int fd);
// Like read(2) and lseek(2), retried on EINTR; -1 with errno set on failure.
std::int64_t ReadSome(int fd, char* to, std::size_t n);
std::int64_t ReadAt(int fd, char* to, std::size_t n, std::uint64_t offset);
std::int64_t SeekFile(int fd, std::int64_t offset, int whence);
// The size of an open file and whether it is a regular one (which can be read at any
// offset); false with errno set on failure.
bool DescribeFile(int fd, std::uint64_t& size, bool& regular);
bool IsTerminal(std::FILE* f);
// A pipe or socket: what is written may reach a terminal through another program.
bool IsPipe(std::FILE* f);
// The pipe `f` writes to has no reader left, as far as the system tells without a write
// (Linux does; elsewhere false, and the next write finds out).
bool PipeReaderGone(std::FILE* f);

// A folder open for listing, whose files are then opened by name: the system does not
// look the folder's path up again for each of them.
class FolderHandle {
public:
    enum class Type { Folder, Regular, Link, Other };
    // Null with `ec` set when the folder cannot be opened.
    static std::unique_ptr<FolderHandle> open(const std::string& path, std::error_code& ec);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    // Every entry ("." and ".." left out) with its own type (a link is a Link), handed to
    // `entry` in the order the system lists them; false with `ec` set on failure. A folder
    // is listed once.
    template <typename F> bool list(F&& entry, std::error_code& ec) { return list(&Call<F>, &entry, ec); }
    // A file of the folder by its name, like OpenForReading.
    int openFile(const char* name) const;

private:
    using EntryCall = void (*)(void* f, std::string_view name, Type type);
    template <typename F> static void Call(void* f, std::string_view name, Type type) {
        (*static_cast<std::remove_reference_t<F>*>(f))(name, type);
    }
    bool list(EntryCall call, void* f, std::error_code& ec);

    struct State;
    explicit FolderHandle(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
// Standard input and output carry bytes, not text with line-end translation.
void SetBinary(std::FILE* f);

} // namespace ravelin

#include "cli/ConsoleText.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <io.h>
#include <windows.h>

namespace ravelin::cli {
namespace {

HANDLE consoleOf(std::FILE* to) {
    const int fd = _fileno(to);
    if (fd < 0)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    // A console answers for its mode; a file, a pipe or NUL (which the C library takes
    // for a terminal all the same) does not.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool IsCharacterConsole(std::FILE* to) {
    return consoleOf(to) != nullptr;
}

bool WriteText(std::FILE* to, std::string_view utf8) {
    if (utf8.empty())
        return true;
    const HANDLE console = consoleOf(to);
    if (!console)
        return std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size();
    // Whatever the C library still holds for the console goes first.
    std::fflush(to);
    // Callers hand over whole lines, so no character is cut between two calls.
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    // Older consoles take at most 64 KiB in one call.
    constexpr std::size_t kChunk = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        const auto n = static_cast<DWORD>(std::min(kChunk, wide.size() - at));
        if (!WriteConsoleW(console, wide.data() + at, n, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
    }
    return true;
}

} // namespace ravelin::cli

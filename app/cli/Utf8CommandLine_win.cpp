/*
 * Rebuilds the program's arguments as UTF-8 from the wide command line that Windows keeps, and
 * falls back to the argv it was given when the two disagree on the number.
 */
#include "Utf8CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace ravelin {
namespace {

std::string toUtf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // `n` counts the terminating null: "abc" gives 4 and a string of 3, while a failed conversion
    // gives 0 and an empty string.
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc) { // not what the C library saw: keep its reading
        if (wide)
            LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return out;
}

} // namespace ravelin

/*
 * Splits the process's wide command line and converts each argument to UTF-8, or copies argv
 * unchanged when the split fails or its count differs.
 */
#include "cli/Utf8CommandLine.h"

#include <QString>

#include <windows.h>

#include <shellapi.h>

namespace ravelin {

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
        out.push_back(QString::fromWCharArray(wide[i]).toStdString());
    // One call frees the array together with its strings, already copied.
    LocalFree(wide);
    return out;
}

} // namespace ravelin

#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ravelin {

// A command-line program's arguments and file names in UTF-8 on every system. On
// Windows both go through the wide-character API, so that a name with Cyrillic letters
// (or any other the system holds) survives whatever the ANSI code page is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
std::FILE* OpenUtf8File(const std::string& name, const char* mode);

} // namespace ravelin

#pragma once

#include <string>
#include <vector>

namespace ravelin {

// A command-line program's arguments in UTF-8 on every system. On Windows they come
// through the wide-character API, so that a name with Cyrillic letters (or any other the
// system holds) survives whatever the ANSI code page is; FileAccess opens such names.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

} // namespace ravelin

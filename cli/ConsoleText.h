#pragma once

#include <cstdio>
#include <string_view>

namespace ravelin::cli {

// The tool's text (names, messages) is UTF-8. A Windows console takes bytes in its own
// code page (866 on a Russian system), so UTF-8 bytes would show as other letters there;
// what is redirected into a file or a pipe stays UTF-8, which is what programs reading it
// expect.

// Whether `to` is a console that takes characters rather than bytes (only ever on Windows).
bool IsCharacterConsole(std::FILE* to);

// Writes `utf8` to `to`: on such a console as characters, through the console's
// wide-character interface, whatever its code page; elsewhere the bytes as they are.
// A byte that is not part of valid UTF-8 shows as U+FFFD on a console. Returns false,
// errno set, when the write fails.
bool WriteText(std::FILE* to, std::string_view utf8);

} // namespace ravelin::cli

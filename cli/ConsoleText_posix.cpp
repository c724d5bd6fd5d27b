#include "cli/ConsoleText.h"

// A terminal here takes the bytes of the user's locale, UTF-8 on any system of today:
// there is nothing to convert.
namespace ravelin::cli {

bool IsCharacterConsole(std::FILE*) {
    return false;
}

bool WriteText(std::FILE* to, std::string_view utf8) {
    return utf8.empty() || std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size();
}

} // namespace ravelin::cli

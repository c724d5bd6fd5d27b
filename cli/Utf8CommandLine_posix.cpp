#include "cli/Utf8CommandLine.h"

// The bytes of the arguments are the names the system knows.
namespace ravelin {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace ravelin

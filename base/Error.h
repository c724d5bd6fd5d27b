#pragma once

#include <concepts>
#include <stdexcept>
#include <string>

namespace ravelin {

// The one exception type of the program. Every library throws it for a failure the
// user should hear about; the windows' command wrapper shows its text in the error report.
// The text is UTF-8; a Qt string (anything with toStdString()) is taken as it is, so that
// this header needs nothing of Qt.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    template <class Text>
    requires requires(const Text& t) {
        { t.toStdString() } -> std::convertible_to<std::string>;
    }
    explicit Error(const Text& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace ravelin

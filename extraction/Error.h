#pragma once

#include <QString>

#include <stdexcept>

namespace ravelin {

// The one exception type of the program. Every library throws it for a failure the
// user should hear about; the windows' command wrapper shows its text in the error report.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace ravelin

#pragma once

#include <QString>

#include <exception>

namespace ravelin {

// An exception's text as the windows show it; the program's own errors carry UTF-8.
inline QString ErrorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace ravelin

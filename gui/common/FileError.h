#pragma once

#include <QString>

class QFileDevice;

namespace ravelin {

// Why `file` failed to open, read or write, in the user's language; the system words its
// failures in English. For the error reports that name a file.
QString FileErrorReason(const QFileDevice& file);

} // namespace ravelin

#pragma once

#include <QUrl>

namespace ravelin {

// The system's own "open" for a file or an address; Shell::open comes here unless a
// test records instead. Failures are not reported.
void openWithSystemShell(const QUrl& url);

} // namespace ravelin

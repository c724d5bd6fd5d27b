#include "gui/common/SystemShell.h"

#include <QDesktopServices>

namespace ravelin {

// The desktop's handlers: xdg-open on a free desktop.
void openWithSystemShell(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace ravelin

#include "gui/common/WindowFocus.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ravelin {

void takeFocusOnceShown(QWidget* window, std::function<QWidget*()> control) {
    // Asked for before the window system has mapped the window, the activation would be
    // lost; the event loop the modal window runs reaches this once it is.
    QTimer::singleShot(0, window, [window = QPointer<QWidget>(window), control = std::move(control)] {
        if (!window || !window->isVisible())
            return;
        window->raise();
        window->activateWindow();
        if (QWidget* focus = control())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    });
}

} // namespace ravelin

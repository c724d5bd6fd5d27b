#pragma once

#include <functional>

class QWidget;

namespace ravelin {

// Once `window` is on screen (the call itself returns at once): brings it to the front
// as the active window and gives the keyboard focus to the control `control` picks then.
// Windows shows a tool window without activating it, so typing and Esc would otherwise
// go nowhere until the user clicked into it. Meant for the window's showEvent.
void takeFocusOnceShown(QWidget* window, std::function<QWidget*()> control);

} // namespace ravelin

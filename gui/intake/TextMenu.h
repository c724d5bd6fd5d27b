#pragma once

#include <functional>

class QPoint;
class QWidget;

namespace ravelin {

// The context menu of the main text, the same whichever view shows it: "Копировать"
// (enabled while something is selected) and "Выделить всё". Returns when it closes.
void ExecTextMenu(QWidget* owner, const QPoint& globalPos, bool canCopy, const std::function<void()>& copy,
                  const std::function<void()>& selectAll);

} // namespace ravelin

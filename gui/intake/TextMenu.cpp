/*
 * Shows a modal two-item context menu at a global point and runs the callback of the chosen item
 * before returning; the menu lives on the stack, so nothing of it outlasts the call.
 */
#include "gui/intake/TextMenu.h"

#include <QKeySequence>
#include <QMenu>

namespace ravelin {

void ExecTextMenu(QWidget* owner, const QPoint& globalPos, bool canCopy, const std::function<void()>& copy,
                  const std::function<void()>& selectAll) {
    QMenu menu(owner);
    QAction* copyAction = menu.addAction(QStringLiteral("Копировать"), copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(canCopy);
    QAction* selectAllAction = menu.addAction(QStringLiteral("Выделить всё"), selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    // The keys themselves belong to the view; the menu only shows them.
    for (QAction* action : menu.actions())
        action->setShortcutContext(Qt::WidgetShortcut);
    menu.exec(globalPos);
}

} // namespace ravelin

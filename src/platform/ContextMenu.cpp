/*
 * Builds a temporary QMenu, blocks in its exec until the user is done, and turns the returned
 * action back into an index through a list kept parallel to the items.
 */
#include "platform/ContextMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace platform {

int ShowContextMenu(const std::vector<MenuChoice>& items) {
    QMenu menu;
    std::vector<QAction*> actions;
    for (const auto& item : items) {
        if (item.text == "-") {
            // Stored like the others to keep positions equal: for "Open", "-", "Quit", choosing
            // Quit gives 2.
            actions.push_back(menu.addSeparator());
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(item.text));
        a->setEnabled(item.enabled);
        actions.push_back(a);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    for (size_t i = 0; i < actions.size(); ++i)
        if (chosen && actions[i] == chosen && !chosen->isSeparator()) return static_cast<int>(i);
    return -1;
}

}  // namespace platform

/*
 * Places and opens a context menu with popup, which returns at once, so the menu has to outlive
 * the call.
 */
#include "platform/ui/context_menu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace ui {

void popUpContextMenu(QMenu& menu, const QContextMenuEvent& event, const QWidget& owner) {
  if (event.reason() != QContextMenuEvent::Keyboard) {
    menu.popup(event.globalPos());
    return;
  }
  menu.popup(owner.mapToGlobal(owner.rect().center()));
  if (!menu.actions().isEmpty()) menu.setActiveAction(menu.actions().first());
}

}  // namespace ui

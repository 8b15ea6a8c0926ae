#pragma once

class QContextMenuEvent;
class QMenu;
class QWidget;

namespace ui {

// Shows `menu` as `event` asks for it on `owner`: from the keyboard (the Menu key, Shift+F10)
// over the middle of `owner` with its first entry selected, so the keys start on it and Enter
// takes it; from the mouse where the pointer is, nothing selected.
void popUpContextMenu(QMenu& menu, const QContextMenuEvent& event, const QWidget& owner);

}  // namespace ui

#pragma once

class QWidget;

namespace ui {

// The ring that marks the control keys go to: drawn inside `widget`'s bounds (rounded by
// `radius`) while it has the focus, by the control's own paint. Desktop users move through a
// screen with Tab and need to see where they are.
void drawFocusRing(QWidget& widget, double radius = 4);

}  // namespace ui

#pragma once

#include <QWidget>

namespace ui {
class VisualEffectView;
}

// Frame shortcuts and the dark blur the live view's widgets and the photo view put behind
// their content.
inline double qvWidth(const QWidget* view) { return view->width(); }
inline double qvHeight(const QWidget* view) { return view->height(); }

// Puts a dark blur behind everything else in `view` and keeps it on the view's four edges.
ui::VisualEffectView* addBlurEffectView(QWidget* view);

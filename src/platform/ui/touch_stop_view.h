#pragma once

#include <QMouseEvent>

#include "platform/ui/view.h"

namespace ui {

// A view that takes every touch reaching it and does nothing with it, so that nothing behind it
// gets them.
class TouchStopView : public View {
 public:
  using View::View;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace ui

#pragma once

#include <QMouseEvent>

#include "platform/ui/activity_indicator_view.h"

namespace profile {

// A large indicator laid over a whole screen that, while it spins, takes every touch meant for
// the screen below it.
class CoveringIndicatorView : public ui::ActivityIndicatorView {
  Q_OBJECT

 public:
  explicit CoveringIndicatorView(QWidget* parent)
      : ui::ActivityIndicatorView(IndicatorStyle::WhiteLarge, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace profile

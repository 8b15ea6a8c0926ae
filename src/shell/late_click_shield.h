#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/main_queue.h"

namespace ui {
class Window;
}

namespace shell {

// A ring that ends by itself vanishes under a pointer that may be on its way to answer: for a
// short moment afterwards an invisible overlay over the key window takes the clicks, so that a
// late one does not open whatever lay beneath the ring.
class LateClickShield : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShieldMs = 600;

  // Covers the key window, when it is shown, for kShieldMs from now; a shield already up starts
  // its time again. Main thread.
  static void coverKeyWindow();
  // How long a shield stays up; tests that click at leisure make it long.
  static void setDurationMs(int ms);
  // The shield while it is up, else null.
  static LateClickShield* current();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  LateClickShield() = default;
  void lift();

  QPointer<ui::Window> window_;
  platform::TimerHandle lifting_;
};

}  // namespace shell

/*
 * Lays one overlay over the key window and swallows mouse presses, releases and double clicks
 * until a timer lifts it. coverKeyWindow() makes or reuses the shield that shown() remembers and
 * restarts its timer. When the time is up, lift() forgets, detaches and deletes it.
 */
#include "shell/late_click_shield.h"

#include <QMouseEvent>

#include "platform/main_queue.h"
#include "platform/ui/window.h"

namespace shell {
namespace {

QPointer<LateClickShield>& shown() {
  static QPointer<LateClickShield> shield;
  return shield;
}

int& durationMs() {
  static int ms = LateClickShield::kShieldMs;
  return ms;
}

}  // namespace

void LateClickShield::setDurationMs(int ms) { durationMs() = ms; }

LateClickShield* LateClickShield::current() { return shown().data(); }

void LateClickShield::coverKeyWindow() {
  ui::Window* window = ui::Window::keyWindow();
  if (!window || !window->isVisible() || window->isMinimized()) return;
  LateClickShield* shield = shown();
  if (!shield) {
    shield = new LateClickShield;
    shown() = shield;
  }
  if (shield->window_ != window) {
    if (shield->window_) shield->window_->removeOverlay(shield);
    shield->window_ = window;
  }
  window->addOverlay(shield);
  // The earlier timer must go, or it would lift the shield too soon: covered at 0 and again at 400
  // ms, a 600 ms shield lifts at 1000.
  shield->lifting_.cancel();
  shield->lifting_ =
      platform::MainQueue::after(durationMs(), [weak = QPointer<LateClickShield>(shield)] {
        if (weak) weak->lift();
      });
}

void LateClickShield::lift() {
  // Forgotten before deleteLater(), which leaves the object alive until the event loop runs;
  // current() would still return it meanwhile.
  if (shown() == this) shown() = nullptr;
  if (window_) window_->removeOverlay(this);
  deleteLater();
}

void LateClickShield::mousePressEvent(QMouseEvent* event) { event->accept(); }

void LateClickShield::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void LateClickShield::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace shell

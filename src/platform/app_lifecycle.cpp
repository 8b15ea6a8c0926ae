/*
 * Folds two reports, window shown and screen locked, into one active or background state and
 * announces its changes. Both setters store their flag and call update, which acts only when the
 * combined result differs from the last one.
 */
#include "platform/app_lifecycle.h"

#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"

namespace platform {

AppLifecycle& AppLifecycle::shared() {
  static AppLifecycle lifecycle;
  return lifecycle;
}

void AppLifecycle::setWindowShown(bool shown) {
  windowShown_ = shown;
  update();
}

void AppLifecycle::setScreenLocked(bool locked) {
  screenLocked_ = locked;
  update();
}

void AppLifecycle::update() {
  const State next = windowShown_ && !screenLocked_ ? State::Active : State::Background;
  // Locking the screen while the window is already hidden still gives Background, so nothing is
  // posted a second time.
  if (next == state_) return;
  // Stored before the posts, so a report made during one of them is compared with the new state.
  state_ = next;
  DLOG("application %s", next == State::Active ? "active" : "in the background");
  auto& application = Application::shared();
  auto& center = NotificationCenter::defaultCenter();
  // Inactive between the two notifications of a change, as on the phone.
  application.setApplicationState(State::Inactive);
  if (next == State::Background) {
    center.post(Application::kWillResignActiveNotification);
    application.setApplicationState(next);
    center.post(kDidEnterBackgroundNotification);
  } else {
    center.post(kWillEnterForegroundNotification);
    application.setApplicationState(next);
    center.post(Application::kDidBecomeActiveNotification);
  }
}

}  // namespace platform

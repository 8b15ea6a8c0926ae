/*
 * Holds the application-wide flags in one shared object and passes changes of the idle timer flag
 * on to a replaceable screen saver inhibitor. The flags are atomic; the mutex guards the inhibitor
 * pointer and pairs it with the flag change.
 */
#include "platform/application.h"

#include "platform/dlog.h"

namespace platform {

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
  DLOG("screen saver %s", inhibited ? "inhibited" : "allowed");
}

Application& Application::shared() {
  static Application application;
  return application;
}

Application::Application() : inhibitor_(std::make_shared<ScreenSaverInhibitor>()) {}

void Application::setIdleTimerDisabled(bool disabled) {
  std::shared_ptr<ScreenSaverInhibitor> inhibitor;
  {
    std::lock_guard lock(mutex_);
    // exchange returns the previous value, so a repeated request does not reach the inhibitor
    // again.
    if (idleTimerDisabled_.exchange(disabled) == disabled) return;
    inhibitor = inhibitor_;
  }
  // Called outside the lock on a copied pointer, so the inhibitor may call back into this object
  // and stays alive if it is replaced meanwhile.
  inhibitor->setInhibited(disabled);
}

void Application::setScreenSaverInhibitor(std::shared_ptr<ScreenSaverInhibitor> inhibitor) {
  std::lock_guard lock(mutex_);
  // Null puts the logging default back, so inhibitor_ is never null.
  inhibitor_ = inhibitor ? std::move(inhibitor) : std::make_shared<ScreenSaverInhibitor>();
}

}  // namespace platform

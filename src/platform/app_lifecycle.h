#pragma once

#include "platform/application.h"

namespace platform {

// The application's state as the phone kept it, read off the desktop: active while its key
// window is shown, not minimised, and the screen is unlocked; in the background otherwise. It
// keeps Application's state. Leaving active posts will-resign-active, then did-enter-background;
// coming back posts will-enter-foreground, then did-become-active. Which window has the focus
// changes nothing: a desktop app beside another one is still the one the user sees. Main thread.
class AppLifecycle {
 public:
  using State = Application::State;

  static constexpr const char* kDidEnterBackgroundNotification =
      "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillEnterForegroundNotification =
      "UIApplicationWillEnterForegroundNotification";

  static AppLifecycle& shared();

  // Active from launch until a report says otherwise; inactive only while a change is posted.
  State applicationState() const { return Application::shared().applicationState(); }
  bool isActive() const { return applicationState() == State::Active; }

  // The key window reports whether the user can see it; the session's screen saver whether
  // the screen is locked.
  void setWindowShown(bool shown);
  void setScreenLocked(bool locked);

 private:
  AppLifecycle() = default;
  void update();

  bool windowShown_ = true;
  bool screenLocked_ = false;
  // What the reports last made of the app, whatever else set Application's state meanwhile.
  State state_ = State::Active;
};

}  // namespace platform

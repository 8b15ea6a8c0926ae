#pragma once

namespace platform {

// The application's state as the phone kept it, read off the desktop: active while its key
// window is shown, not minimised, and the screen is unlocked; in the background otherwise.
// Leaving active posts will-resign-active, then did-enter-background; coming back posts
// will-enter-foreground, then did-become-active. Which window has the focus changes nothing:
// a desktop app beside another one is still the one the user sees. Main thread.
class AppLifecycle {
 public:
  enum class State { Inactive, Active, Background };

  static constexpr const char* kDidEnterBackgroundNotification =
      "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillEnterForegroundNotification =
      "UIApplicationWillEnterForegroundNotification";
  static constexpr const char* kDidBecomeActiveNotification =
      "UIApplicationDidBecomeActiveNotification";

  static AppLifecycle& shared();

  // Active from launch until a report says otherwise; inactive only while a change is posted.
  State applicationState() const { return state_; }
  bool isActive() const { return state_ == State::Active; }

  // The key window reports whether the user can see it; the session's screen saver whether
  // the screen is locked.
  void setWindowShown(bool shown);
  void setScreenLocked(bool locked);

 private:
  AppLifecycle() = default;
  void update();

  bool windowShown_ = true;
  bool screenLocked_ = false;
  State state_ = State::Active;
};

}  // namespace platform

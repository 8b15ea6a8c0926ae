#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

// Keeps the screen from blanking while something is watched. The default only logs: a desktop
// session's screensaver inhibit is best effort and the app runs without one.
class ScreenSaverInhibitor {
 public:
  virtual ~ScreenSaverInhibitor() = default;
  virtual void setInhibited(bool inhibited);
};

// The application-wide flags the phone kept on its application object and delegate.
class Application {
 public:
  static Application& shared();

  // Set while a live view is shown; the call handling reads it.
  bool isLive() const { return isLive_; }
  void setIsLive(bool live) { isLive_ = live; }

  // Which interface orientations the application accepts, as a mask of 1 << orientation:
  // portrait, landscape left and landscape right (26) while rotation is allowed, else portrait
  // alone (2).
  static constexpr int kPortraitMask = 2;
  static constexpr int kPortraitAndLandscapeMask = 26;
  bool allowRotation() const { return allowRotation_; }
  void setAllowRotation(bool allow) { allowRotation_ = allow; }
  int supportedInterfaceOrientations() const {
    return allowRotation_ ? kPortraitAndLandscapeMask : kPortraitMask;
  }

  // Posted on main when the application is about to stop being the one the user works in: its
  // window is hidden or minimised, or the screen is locked (AppLifecycle). Moving the focus to
  // another window is not it.
  static constexpr const char* kWillResignActiveNotification =
      "UIApplicationWillResignActiveNotification";
  // Posted on main when the application is the one the user works in again.
  static constexpr const char* kDidBecomeActiveNotification =
      "UIApplicationDidBecomeActiveNotification";

  // Where the application stands; its life cycle keeps it, and it starts active.
  enum class State { Active, Inactive, Background };
  State applicationState() const { return state_; }
  void setApplicationState(State state) { state_ = state; }

  // While set, the screen does not sleep.
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled);
  void setScreenSaverInhibitor(std::shared_ptr<ScreenSaverInhibitor> inhibitor);

 private:
  Application();

  std::atomic<bool> isLive_{false};
  std::atomic<bool> allowRotation_{false};
  std::atomic<bool> idleTimerDisabled_{false};
  std::atomic<State> state_{State::Active};
  std::mutex mutex_;
  std::shared_ptr<ScreenSaverInhibitor> inhibitor_;
};

}  // namespace platform

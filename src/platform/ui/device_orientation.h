#pragma once

#include <QSize>

namespace ui {

// Interface and device orientations by the phone's numbers.
enum InterfaceOrientation : int {
  InterfaceOrientationUnknown = 0,
  InterfaceOrientationPortrait = 1,
  InterfaceOrientationPortraitUpsideDown = 2,
  InterfaceOrientationLandscapeRight = 3,
  InterfaceOrientationLandscapeLeft = 4,
};

inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientationLandscapeLeft || o == InterfaceOrientationLandscapeRight;
}

// The way the phone is held, and the interface that follows it. Turning the device (the demo's
// keys, a call in tests) turns the key window between 375 × 667 and 667 × 375 when the
// application accepts the new orientation (platform::Application's mask); otherwise only the
// device's orientation is kept, for a later attemptRotationToDeviceOrientation().
//
// A turn of the interface, on main: the will-change notification with the new orientation,
// the visible screens' viewWillTransitionToSize, the window's new size, then the did-change
// notification with the old orientation. The notifications carry the orientation under
// kStatusBarOrientationUserInfoKey.
class DeviceOrientation {
 public:
  static constexpr const char* kWillChangeStatusBarOrientationNotification =
      "UIApplicationWillChangeStatusBarOrientationNotification";
  static constexpr const char* kDidChangeStatusBarOrientationNotification =
      "UIApplicationDidChangeStatusBarOrientationNotification";
  static constexpr const char* kStatusBarOrientationUserInfoKey =
      "UIApplicationStatusBarOrientationUserInfoKey";
  // Posted on main whenever the device is turned, whether or not the interface follows.
  static constexpr const char* kDeviceOrientationDidChangeNotification =
      "UIDeviceOrientationDidChangeNotification";

  static void setOrientation(InterfaceOrientation orientation);
  static InterfaceOrientation orientation();
  static InterfaceOrientation statusBarOrientation();
  // Sets the status-bar orientation at once, turning the window, whatever the mask says: what
  // a screen does to force portrait.
  static void setStatusBarOrientation(InterfaceOrientation orientation);
  static void attemptRotationToDeviceOrientation();

  // The window size of an orientation.
  static QSize sizeFor(InterfaceOrientation orientation);
};

}  // namespace ui

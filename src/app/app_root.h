#pragma once

#include <QUrl>
#include <memory>

#include "account/session_gate.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

// The app's window and first screen: the stored session is restored, and the sign-in screen
// is the root when nobody is signed in. The shell's tab bar takes this place later.
class AppRoot {
 public:
  AppRoot();
  ui::Window& window() { return window_; }
  // A URL the app was opened with (a sign-in provider's answer).
  void openURL(const QUrl& url);

 private:
  ui::Window window_;
  std::shared_ptr<ui::NavigationController> devicesTab_;
  std::unique_ptr<account::SessionGate> gate_;
};

#pragma once

#include <QPointer>
#include <functional>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace account {

// The least of the shell's login gate: after a logout or a reply saying "invalid token", the
// session is marked signed out and the sign-in screen is presented over everything in its own
// navigation stack. An "invalid token" while the sign-in screen is already in front, or while
// something else is presented, is ignored; otherwise the user also gets a tip.
class SessionGate {
 public:
  enum class SignOut { Logout, InvalidToken };
  // Runs once the sign-in screen a sign-out brought has come up.
  using SignInShown = std::function<void(SignOut)>;

  // `devicesTab` is the stack the sign-in screen or the device list is the root of;
  // `presenter` is the screen presentations start from (the app's root). Main thread.
  SessionGate(ui::NavigationController* devicesTab, ui::ViewController* presenter,
              SignInShown shown = {});
  ~SessionGate();
  SessionGate(const SessionGate&) = delete;
  SessionGate& operator=(const SessionGate&) = delete;

  void userLogout();
  void InvalidtokenLogout();

 private:
  void presentSignIn(SignOut reason);

  QPointer<ui::NavigationController> devicesTab_;
  QPointer<ui::ViewController> presenter_;
  SignInShown shown_;
};

}  // namespace account

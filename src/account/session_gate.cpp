/*
 * Signs the user out, on request or on an InvalidtokenLogout notification, and presents a new
 * sign-in stack over the presenter.
 */
#include "account/session_gate.h"

#include "account/app_messages.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"

namespace account {

SessionGate::SessionGate(ui::NavigationController* devicesTab, ui::ViewController* presenter,
                         SignInShown shown)
    : devicesTab_(devicesTab), presenter_(presenter), shown_(std::move(shown)) {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::InvalidtokenLogout,
      [this](const platform::Notification&) { InvalidtokenLogout(); });
}

// The observer holds a raw pointer to this gate, so it must go first.
SessionGate::~SessionGate() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void SessionGate::userLogout() {
  UserLoginModel::markSignedOut();
  presentSignIn(SignOut::Logout);
}

// Several requests can fail on the same token; after the first, the presented screen makes the
// rest return here without a second sign-in or tip.
void SessionGate::InvalidtokenLogout() {
  if (!presenter_) return;
  const bool signInShown =
      devicesTab_ && dynamic_cast<LoginViewController*>(devicesTab_->visibleViewController());
  if (signInShown || presenter_->presentedViewController()) return;
  UserLoginModel::markSignedOut();
  presentSignIn(SignOut::InvalidToken);
  AppMessages::showMsg(platform::Strings::get("LoginViewLanguage9"));
}

void SessionGate::presentSignIn(SignOut reason) {
  if (!presenter_) return;
  auto signIn = std::make_shared<LoginViewController>(1);
  // The callback has its own copy of shown_, so it does not depend on the gate still existing when
  // the presentation ends.
  presenter_->presentViewController(std::make_shared<ui::NavigationController>(signIn), true,
                                    [shown = shown_, reason] {
                                      if (shown) shown(reason);
                                    });
}

}  // namespace account

#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "account/cloud_reply.h"
#include "ui_foundation/base_view_controller.h"

class MyAlertView;

namespace friends {

// What the friend screens share: a white page under its title, the alert card they tip on,
// and texts that name a user.
class FriendsScreen : public BaseViewController {
 public:
  ~FriendsScreen() override;

 protected:
  // From viewDidLoad: the white page titled with `titleKey`'s text.
  void showPage(const char* titleKey);
  // The text under `key` with `argument` for its "%@".
  static QString format(const char* key, const QString& argument);

  // Made on first use. It lives on the key window's overlay layer while shown, not under the
  // screen, so the screen deletes it.
  QPointer<MyAlertView> myAlertView_;
};

// The friend screen `Self`: its weak self, and the cloud's replies handed to it on main while
// it is still there.
template <class Self>
class FriendsScreenOf : public FriendsScreen {
 protected:
  std::weak_ptr<Self> weakSelf() { return std::static_pointer_cast<Self>(shared_from_this()); }
  account::HttpCompletionHandler replyOnMain(
      std::function<void(Self&, const account::CloudReply&)> handle) {
    return account::replyOnMain<Self>(weakSelf(), std::move(handle));
  }
};

}  // namespace friends

#pragma once

#include <QPointer>
#include <QString>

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

}  // namespace friends

/*
 * Gives the friend screens their page setup and text filling, and cleans up after them.
 */
#include "friends_screen.h"

#include "platform/notification_center.h"
#include "platform/strings.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {

FriendsScreen::~FriendsScreen() {
  // Ends notifications to the dying screen. The QPointer is null if the alert is already gone, and
  // deleting null does nothing.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  delete myAlertView_.data();
}

void FriendsScreen::showPage(const char* titleKey) {
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setTitle(platform::Strings::get(titleKey));
}

QString FriendsScreen::format(const char* key, const QString& argument) {
  QString text = platform::Strings::get(key);
  text.replace(QStringLiteral("%@"), argument);
  return text;
}

}  // namespace friends

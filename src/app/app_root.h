#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "shell/app_delegate.h"

// Puts the app together: the application delegate with the real push channel and desktop
// notifications, and the screens of the areas that build after the shell.
class AppRoot {
 public:
  explicit AppRoot(const QVariantMap& launchOptions);
  AppDelegate& delegate() { return *delegate_; }
  ui::Window& window() { return *delegate_->window(); }
  // A URL the app was opened with (a sign-in provider's answer).
  void openURL(const QUrl& url);
  // A problem the user must hear of, in an alert over whatever screen is up. Main thread.
  void alert(const QString& title, const QString& message);

 private:
  std::shared_ptr<AppDelegate> delegate_;
};

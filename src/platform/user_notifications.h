#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/weak_delegate.h"

namespace platform {

// A notification the app presents at once (nothing is scheduled).
struct LocalNotification {
  QString alertTitle;
  QString alertBody;
  // A sound of the app's own, or empty for none.
  QString soundName;
  QVariantMap userInfo;
};

// A notification with buttons that stays until withdrawn (an incoming call): shown in every
// application state, urgent, never expiring. Each action is a key and the button's label.
struct ActionNotification {
  QString title;
  QString body;
  std::vector<std::pair<QString, QString>> actions;
};

class UserNotificationsDelegate {
 public:
  virtual ~UserNotificationsDelegate() = default;
  // A local notification presented while the app is in the foreground, or one the user
  // clicked; on main, after the window was raised for a click.
  virtual void didReceiveLocalNotification(const LocalNotification& /*notification*/) {}
  // The user clicked the banner of a remote push; the push itself was delivered on arrival.
  virtual void didOpenRemoteNotification(const QVariantMap& /*payload*/) {}
};

// The desktop's notifications in the phone's manner: local ones are shown only while the app is
// in the background, in the foreground the delegate gets them instead; a remote push gets a
// banner in the background. A click raises the window and hands the user info back. Main thread.
class UserNotifications {
 public:
  using Handle = std::uint64_t;

  virtual ~UserNotifications();

  void setDelegate(std::weak_ptr<UserNotificationsDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  // What a click does before the delegate hears of it: bring the app's window to the front.
  void setRaiseWindow(std::function<void()> raise) { raiseWindow_ = std::move(raise); }
  // Fed by the application's life cycle; the app starts in the foreground.
  void setInForeground(bool foreground) { inForeground_ = foreground; }
  // Follows AppLifecycle from now on: in the foreground unless it entered the background.
  void followAppLifecycle();
  bool inForeground() const { return inForeground_; }

  // Shown in the background, handed to the delegate in the foreground. The handle withdraws
  // it; 0 when nothing is shown.
  Handle presentLocalNotificationNow(const LocalNotification& notification);
  void cancelLocalNotification(Handle handle);
  // Shown at once in any state; `acted` gets the key of the button the user chose, on main,
  // with the activation token the desktop gave for raising a window (empty without one).
  // Dismissing it only forgets it. cancelLocalNotification() withdraws it.
  using Acted = std::function<void(const QString& action, const QString& activationToken)>;
  Handle presentActionNotification(const ActionNotification& notification, Acted acted);
  // A remote push: in the background a banner titled with aps "name", its text aps "alert",
  // else aps "message", and its aps "badge" number on the app's icon. Nothing in the
  // foreground.
  void showRemoteNotification(const QVariantMap& payload);

  // The number on the app's icon in the desktop's launcher; 0 (or less) shows none.
  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int number);

  // The process-wide instance: the desktop's notification service on the session bus unless
  // replaced (tests).
  static std::shared_ptr<UserNotifications> shared();
  static void setShared(std::shared_ptr<UserNotifications> notifications);

 protected:
  // The backend shows the texts under `handle`, withdraws it, and reports clicks and closes.
  virtual void show(Handle handle, const QString& title, const QString& body,
                    const QString& soundName) = 0;
  virtual void withdraw(Handle handle) = 0;
  // Shows `number` on the app's icon, none for 0.
  virtual void showBadge(int number) = 0;
  // A backend without buttons shows the texts alone.
  virtual void showActions(Handle handle, const ActionNotification& notification) {
    show(handle, notification.title, notification.body, {});
  }
  void clicked(Handle handle);
  // False when the notification has no such buttons (kept as it is).
  bool acted(Handle handle, const QString& action, const QString& activationToken);
  void closed(Handle handle);

 private:
  struct Shown {
    bool remote = false;
    LocalNotification local;
    QVariantMap payload;
    Acted acted;
  };

  Handle nextHandle_ = 1;
  std::map<Handle, Shown> shown_;
  bool inForeground_ = true;
  int badge_ = 0;
  std::function<void()> raiseWindow_;
  WeakDelegate<UserNotificationsDelegate> delegate_;
};

// Stands in for the desktop's service: keeps what is shown, and tests click or close it.
class FakeUserNotifications : public UserNotifications {
 public:
  struct Banner {
    Handle handle = 0;
    QString title;
    QString body;
    QString soundName;
    std::vector<std::pair<QString, QString>> actions;
  };

  const std::vector<Banner>& banners() const { return banners_; }
  // Every number the icon was given, in order.
  const std::vector<int>& badges() const { return badges_; }
  void click(Handle handle) { clicked(handle); }
  // The user chose a button; the notification goes, as the desktop's do.
  void choose(Handle handle, const QString& action, const QString& activationToken = {});
  void close(Handle handle) { closed(handle); }

 protected:
  void show(Handle handle, const QString& title, const QString& body,
            const QString& soundName) override;
  void withdraw(Handle handle) override;
  void showBadge(int number) override { badges_.push_back(number); }
  void showActions(Handle handle, const ActionNotification& notification) override;

 private:
  std::vector<Banner> banners_;
  std::vector<int> badges_;
};

}  // namespace platform

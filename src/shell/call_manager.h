#pragma once

#include <QObject>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/user_notifications.h"
#include "shell/incoming_call_handler.h"

namespace shell {

// The user info of the in-app call manager's local notifications, read back by the app when
// the user opens one.
struct CallLocalNotificationInfo {
  static constexpr const char* kAction = "action";
  static constexpr const char* kIncomingDate = "incomingDate";
  // The ringing notification of a pending call, and the notice that one was not answered.
  static constexpr const char* kCall = "call";
  static constexpr const char* kCancelCall = "cancelCall";

  static QVariantMap make(const char* action, int64_t incomingDate) {
    return {{kAction, action}, {kIncomingDate, qint64(incomingDate)}};
  }
};

// Rings a doorbell press inside the app: in the foreground the full-screen call view with the
// press snapshot and the device's name, in the background a ringing local notification. One
// call is pending at a time; it ends when answered (incomingAnswerCustom with its payload),
// declined or replaced by a different call (incomingUnanswerCustom), or after 30 countdown
// ticks of its own (a "cancelCall" notification, no signal). Main thread.
class CallManager : public QObject,
                    public InAppCallHandler,
                    public std::enable_shared_from_this<CallManager> {
  Q_OBJECT

 public:
  static constexpr int kRingTicks = 30;

  // Whether the app is in the background (active and inactive are the foreground).
  using InBackground = std::function<bool()>;
  // Now, in whole seconds since 1970.
  using Now = std::function<int64_t()>;

  // The process-wide one, on the desktop's notifications, made on first use.
  static std::shared_ptr<CallManager> instance();
  static void setInstance(std::shared_ptr<CallManager> manager);
  // Without `inBackground` the application's state tells.
  static std::shared_ptr<CallManager> create(
      std::shared_ptr<platform::UserNotifications> notifications, InBackground inBackground = {},
      Now now = {});
  ~CallManager() override;

  void handleIncomingCall(const QVariantMap& payload) override;
  // Told as incomingPushWhenInLive to the call handling, which turns the live view upright and
  // rings here; nothing rings without it.
  void handleIncomingCallDuringLive(const QVariantMap& payload) override;
  // The call view's two actions; the app also declines whenever it resigns active.
  void clickAnswerButton();
  void clickEndCallButton() override;
  void showDoorBellCallView(bool show, const QVariantMap& userInfo);
  void hiddenDoorBellCallView();
  void showLocalNotification(const QVariantMap& payload);
  void showTimeoutLocalNoification(const QVariantMap& payload);
  // Withdraws the ringing notification kept in callLocalNoit, if any.
  void cancleCallLocalNoification();
  void startTimeoutSetting();
  void cancleTimeoutSetting();
  void dealTimeout();

  std::optional<QVariantMap> callDic() const override { return callDic_; }
  // The app drops a stale call with none.
  void setCallDic(std::optional<QVariantMap> callDic) override { callDic_ = std::move(callDic); }
  platform::UserNotifications::Handle callLocalNoit() const { return callLocalNoit_; }

 signals:
  void incomingAnswerCustom(const QVariantMap& payload);
  void incomingUnanswerCustom();
  void incomingPushWhenInLive(const QVariantMap& payload);

 private:
  static std::shared_ptr<CallManager>& installed();
  CallManager(std::shared_ptr<platform::UserNotifications> notifications, InBackground inBackground,
              Now now);
  bool inBackground() const;

  std::shared_ptr<platform::UserNotifications> notifications_;
  InBackground inBackground_;
  Now now_;
  std::optional<QVariantMap> callDic_;
  platform::UserNotifications::Handle callLocalNoit_ = 0;
};

}  // namespace shell

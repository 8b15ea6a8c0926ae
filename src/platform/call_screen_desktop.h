#pragma once

#include <QPointer>
#include <map>
#include <memory>

#include "platform/call_screen.h"
#include "platform/user_notifications.h"

namespace platform {

class CallScreenPanel;
class SoundPlayer;

// The call screen on a Linux desktop. A ringing call shows as a desktop notification (the
// caller as title, "answer" and "decline", critical, never expiring) and, while the app's
// window is shown, as a panel over the window; the ring plays in a loop meanwhile. A choice on
// either face is the user's answer or end; answering brings the window to the front. An answer
// or an end withdraws both faces; a dismissed notification leaves the call ringing.
class DesktopCallScreen : public CallScreen {
 public:
  static constexpr const char* kAnswerAction = "answer";
  static constexpr const char* kDeclineAction = "decline";

  explicit DesktopCallScreen(
      std::shared_ptr<UserNotifications> notifications = UserNotifications::shared());
  ~DesktopCallScreen() override;

  // The panel of a ringing call, null when it has none; main thread.
  CallScreenPanel* panel(const QUuid& uuid) const;
  // Whether the ring is playing; main thread.
  bool isRinging() const;

 protected:
  void showRinging(const QUuid& uuid, const CallUpdate& update) override;
  void withdraw(const QUuid& uuid) override;

 private:
  struct Faces {
    UserNotifications::Handle notification = 0;
    QPointer<CallScreenPanel> panel;
  };

  void chose(const QUuid& uuid, bool answer, const QString& activationToken);
  void raiseWindow(const QString& activationToken);
  void startRing();
  void stopRing();

  std::shared_ptr<UserNotifications> notifications_;
  std::map<QUuid, Faces> faces_;
  std::unique_ptr<SoundPlayer> ring_;
};

}  // namespace platform

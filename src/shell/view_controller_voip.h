#pragma once

#include <QVariantMap>
#include <functional>
#include <memory>

#include "devices/device_list_entries.h"
#include "shell/push_service.h"

namespace platform {
struct Notification;
}

namespace shell {

class CallKitManager;
class CallManager;

// The device list's call handling: it turns an answered call into the calling device's record
// and opens the list's live view for it, or switches the running live view to it, and hands a
// push that comes during a live view to the in-app call view once the live view is upright.
// Everything runs on main, registry and list included.
class ViewControllerVoIP : public devices::IncomingCalls,
                           public std::enable_shared_from_this<ViewControllerVoIP> {
 public:
  struct Services {
    // Null: the process's managers.
    std::shared_ptr<CallKitManager> systemCalls;
    std::shared_ptr<CallManager> inAppCalls;
    std::shared_ptr<PushClock> clock = std::make_shared<MainQueueClock>();
    // Null: the application's state.
    std::function<bool()> inBackground;
  };
  static constexpr int kForegroundDelayMs = 250;

  ViewControllerVoIP();
  explicit ViewControllerVoIP(Services services);
  ~ViewControllerVoIP() override;

  // Registers the observers, in this order: "INCOMING_ANSWER", the two audio-session ones,
  // "INCOMING_CONVERSATION_END", "INCOMING_PUSH_WHEN_IN_LIVE", "INCOMING_UNANSWER_CUSTOM",
  // "INCOMING_ANSWER_CUSTOM", did-become-active.
  void addIncomingHandleNotification(devices::ViewController& list) override;

  void incomingAnswered(const QVariantMap& userInfo);
  void incomingAnswered_custom(const QVariantMap& userInfo);
  void incomingUnanswered_custom();
  void receiveCallPushDuringLive(const QVariantMap& userInfo);
  void enterForegroundNotification();
  // The registry's record of the push's uid, or a new unregistered one, with the fields the
  // push carries written on it and no call marks.
  devices::DeviceModelPtr getDeviceModel(const QVariantMap& payload) const;

 protected:
  // The list's live screen, as the call handling drives it.
  virtual void answerNewIncoming(devices::ViewController& list,
                                 const devices::DeviceModelPtr& model);
  virtual void rotationPortrait(devices::ViewController& list);
  virtual bool isUpdateFrameOnce(devices::ViewController& list);

 private:
  // Runs `handler` on main with the list, while the list lives.
  std::function<void(const platform::Notification&)> onMain(
      std::function<void(ViewControllerVoIP&, const QVariantMap&)> handler);
  CallKitManager& systemCalls();
  CallManager& inAppCalls();
  bool inBackground() const;

  Services services_;
  std::weak_ptr<devices::ViewController> list_;
};

}  // namespace shell

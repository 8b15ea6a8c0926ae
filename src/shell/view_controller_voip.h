#pragma once

#include <QMetaObject>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "devices/device_list_entries.h"
#include "shell/push_service.h"

namespace shell {

class CallKitManager;
class CallManager;

// The device list's call handling: the call managers hand it an answered call, which it turns
// into the calling device's record and shows in the list's live view, opened or switched to it,
// and a push that comes during a live view, which rings in the in-app call view once the live
// view is upright. Everything runs on main, registry and list included.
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

  // Takes the calls of both managers for `list` and observes did-become-active.
  void addIncomingHandleNotification(devices::ViewController& list) override;

  // Answered on the system call screen; the live view ends `callUuid` when the user hangs up.
  virtual void incomingAnswered(const QVariantMap& payload, const QUuid& callUuid);
  // Answered or declined in the in-app call view.
  void incomingAnswered_custom(const QVariantMap& payload);
  void incomingUnanswered_custom();
  // A push while a live view is in front and the app active: the call view rings over it.
  void receiveCallPushDuringLive(const QVariantMap& payload);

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
  CallKitManager& systemCalls();
  CallManager& inAppCalls();
  bool inBackground() const;

  Services services_;
  std::weak_ptr<devices::ViewController> list_;
  std::vector<QMetaObject::Connection> calls_;
};

}  // namespace shell

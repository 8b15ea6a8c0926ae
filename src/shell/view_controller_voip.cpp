/*
 * Connects the signals of the system and in-app call managers to the device list. An answer is
 * turned into a device record, which the list then opens in a live view, hands to the one running,
 * or just keeps while the app is in the background; becoming active later opens a kept one after a
 * short delay. A push during a live view goes from the in-app manager's signal through an upright
 * turn and back into that manager to ring. The callbacks hold the handler and the list weakly, so
 * a late signal finds nothing and ends.
 */
#include "shell/view_controller_voip.h"

#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "live/live_room_view_controller.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/push_payload.h"

namespace shell {
namespace {

// Null when the list's live screen is of another type; the three callers then do nothing or report
// false.
std::shared_ptr<live::LiveRoomViewController> liveRoom(devices::ViewController& list) {
  return std::dynamic_pointer_cast<live::LiveRoomViewController>(list.liveVC());
}

}  // namespace

ViewControllerVoIP::ViewControllerVoIP() : ViewControllerVoIP(Services{}) {}

ViewControllerVoIP::ViewControllerVoIP(Services services) : services_(std::move(services)) {}

ViewControllerVoIP::~ViewControllerVoIP() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  for (const auto& connection : calls_) QObject::disconnect(connection);
}

CallKitManager& ViewControllerVoIP::systemCalls() {
  // Looked up on first use and kept, so constructing a handler without services touches no shared
  // manager.
  if (!services_.systemCalls) services_.systemCalls = CallKitManager::instance();
  return *services_.systemCalls;
}

CallManager& ViewControllerVoIP::inAppCalls() {
  if (!services_.inAppCalls) services_.inAppCalls = CallManager::instance();
  return *services_.inAppCalls;
}

bool ViewControllerVoIP::inBackground() const {
  if (services_.inBackground) return services_.inBackground();
  return platform::Application::shared().applicationState() ==
         platform::Application::State::Background;
}

void ViewControllerVoIP::addIncomingHandleNotification(devices::ViewController& list) {
  // Throws std::bad_weak_ptr unless a shared_ptr already owns the list. Each call of this method
  // adds connections, so a second one would have every answer handled twice.
  list_ = std::static_pointer_cast<devices::ViewController>(list.shared_from_this());
  // Stays empty if no shared_ptr owns this handler, and the callbacks below would then do nothing.
  const std::weak_ptr<ViewControllerVoIP> weak = weak_from_this();
  calls_.push_back(QObject::connect(&systemCalls(), &CallKitManager::incomingAnswer,
                                    [weak](const QVariantMap& payload, const QUuid& callUuid) {
                                      if (auto self = weak.lock())
                                        self->incomingAnswered(payload, callUuid);
                                    }));
  calls_.push_back(QObject::connect(&inAppCalls(), &CallManager::incomingAnswerCustom,
                                    [weak](const QVariantMap& payload) {
                                      if (auto self = weak.lock())
                                        self->incomingAnswered_custom(payload);
                                    }));
  calls_.push_back(QObject::connect(&inAppCalls(), &CallManager::incomingUnanswerCustom, [weak] {
    if (auto self = weak.lock()) self->incomingUnanswered_custom();
  }));
  calls_.push_back(QObject::connect(&inAppCalls(), &CallManager::incomingPushWhenInLive,
                                    [weak](const QVariantMap& payload) {
                                      if (auto self = weak.lock())
                                        self->receiveCallPushDuringLive(payload);
                                    }));
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::Application::kDidBecomeActiveNotification,
      [weak = weak_from_this()](const platform::Notification&) {
        auto run = [weak] {
          if (auto self = weak.lock()) self->enterForegroundNotification();
        };
        // The notification may be posted from another thread, while the list may only be touched
        // on main.
        if (platform::MainQueue::isMain()) {
          run();
        } else {
          platform::MainQueue::async(run);
        }
      });
}

devices::DeviceModelPtr ViewControllerVoIP::getDeviceModel(const QVariantMap& payload) const {
  const PushPayload push(payload);
  devices::DeviceModelPtr model =
      devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(push.uid());
  if (!model) {
    model = std::make_shared<devices::DeviceModel>();
    model->uuid = push.uid();
  }
  // A field the push lacks keeps the record's: the list and the live view read them.
  if (!push.apsName().isEmpty()) model->name = push.apsName();
  if (!push.device().isEmpty()) model->device = push.device();
  if (!push.other().isEmpty()) model->img = push.other();
  // A registered record may still carry the marks of an earlier call: without this, an in-app
  // answer after one on the call screen would keep isCall 1 and the old UUID.
  model->isCall = 0;
  model->callKitUUID = QUuid();
  return model;
}

void ViewControllerVoIP::incomingAnswered(const QVariantMap& payload, const QUuid& callUuid) {
  auto list = list_.lock();
  if (!list) return;
  devices::DeviceModelPtr model = getDeviceModel(payload);
  model->isCall = 1;
  model->callKitUUID = callUuid;
  // In the background the live view comes up as the app becomes active.
  if (inBackground()) {
    // Only stored here; enterForegroundNotification later has the list push its live view.
    list->setDevModel(model);
  } else {
    list->showLiveView(model);
  }
}

void ViewControllerVoIP::enterForegroundNotification() {
  // The app also becomes active without a call, and then no screen should open.
  if (!systemCalls().isCallStart()) return;
  services_.clock->after(kForegroundDelayMs, [weak = list_] {
    if (auto list = weak.lock()) list->pushToLiveVC();
  });
}

void ViewControllerVoIP::incomingAnswered_custom(const QVariantMap& payload) {
  auto list = list_.lock();
  if (!list) return;
  devices::DeviceModelPtr model = getDeviceModel(payload);
  if (platform::Application::shared().isLive()) {
    list->setDevModel(model);
    answerNewIncoming(*list, model);
  } else {
    list->showLiveView(model);
  }
}

void ViewControllerVoIP::incomingUnanswered_custom() {
  auto list = list_.lock();
  if (!list || !platform::Application::shared().isLive()) return;
  // Rotation, turned off when the call came, returns only if the live screen reports
  // isUpdateFrameOnce; with no live room the answer is false and it stays off.
  platform::Application::shared().setAllowRotation(isUpdateFrameOnce(*list));
}

void ViewControllerVoIP::receiveCallPushDuringLive(const QVariantMap& payload) {
  platform::MainQueue::async([weak = weak_from_this(), payload] {
    auto self = weak.lock();
    auto list = self ? self->list_.lock() : nullptr;
    if (!list) return;
    // The order counts: rotation is locked and the screen turned upright before the manager gets
    // the payload, because handling it brings up the call view.
    platform::Application::shared().setAllowRotation(false);
    self->rotationPortrait(*list);
    self->inAppCalls().handleIncomingCall(payload);
  });
}

void ViewControllerVoIP::answerNewIncoming(devices::ViewController& list,
                                           const devices::DeviceModelPtr& model) {
  if (auto live = liveRoom(list)) live->answerNewIncoming(model);
}

void ViewControllerVoIP::rotationPortrait(devices::ViewController& list) {
  if (auto live = liveRoom(list)) live->rotationPortrait();
}

bool ViewControllerVoIP::isUpdateFrameOnce(devices::ViewController& list) {
  auto live = liveRoom(list);
  return live && live->isUpdateFrameOnce();
}

}  // namespace shell

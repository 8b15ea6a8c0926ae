#include "shell/view_controller_voip.h"

#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "live/live_room_view_controller.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/push_payload.h"

namespace shell {
namespace {

namespace names = platform::notifications;

std::shared_ptr<live::LiveRoomViewController> liveRoom(devices::ViewController& list) {
  return std::dynamic_pointer_cast<live::LiveRoomViewController>(list.liveVC());
}

}  // namespace

ViewControllerVoIP::ViewControllerVoIP() : ViewControllerVoIP(Services{}) {}

ViewControllerVoIP::ViewControllerVoIP(Services services) : services_(std::move(services)) {}

ViewControllerVoIP::~ViewControllerVoIP() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

CallKitManager& ViewControllerVoIP::systemCalls() {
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

std::function<void(const platform::Notification&)> ViewControllerVoIP::onMain(
    std::function<void(ViewControllerVoIP&, const QVariantMap&)> handler) {
  // The registry and the list belong to main: a call answered on the call screen's queue
  // hops there before it reads or writes either.
  return [weak = weak_from_this(), handler](const platform::Notification& n) {
    auto run = [weak, handler, info = n.userInfo] {
      if (auto self = weak.lock()) handler(*self, info);
    };
    if (platform::MainQueue::isMain()) {
      run();
    } else {
      platform::MainQueue::async(run);
    }
  };
}

void ViewControllerVoIP::addIncomingHandleNotification(devices::ViewController& list) {
  list_ = std::static_pointer_cast<devices::ViewController>(list.shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  auto nothing = [](ViewControllerVoIP&, const QVariantMap&) {};
  center.addObserver(this, names::INCOMING_ANSWER,
                     onMain([](auto& self, const auto& info) { self.incomingAnswered(info); }));
  center.addObserver(this, names::INCOMING_AUDIO_SESSION_ACTIVATE, onMain(nothing));
  center.addObserver(this, names::INCOMING_AUDIO_SESSION_DEACTIVATE, onMain(nothing));
  center.addObserver(this, names::INCOMING_CONVERSATION_END, onMain(nothing));
  center.addObserver(
      this, names::INCOMING_PUSH_WHEN_IN_LIVE,
      onMain([](auto& self, const auto& info) { self.receiveCallPushDuringLive(info); }));
  center.addObserver(this, names::INCOMING_UNANSWER_CUSTOM,
                     onMain([](auto& self, const auto&) { self.incomingUnanswered_custom(); }));
  center.addObserver(this, names::INCOMING_ANSWER_CUSTOM, onMain([](auto& self, const auto& info) {
                       self.incomingAnswered_custom(info);
                     }));
  center.addObserver(this, platform::Application::kDidBecomeActiveNotification,
                     onMain([](auto& self, const auto&) { self.enterForegroundNotification(); }));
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
  model->isCall = 0;
  model->callKitUUID = QUuid();
  return model;
}

void ViewControllerVoIP::incomingAnswered(const QVariantMap& userInfo) {
  auto list = list_.lock();
  if (!list) return;
  devices::DeviceModelPtr model = getDeviceModel(userInfo);
  model->isCall = 1;
  model->callKitUUID = userInfo.value(names::INCOMING_ANSWER_UUID_KEY).toUuid();
  list->setDevModel(model);
  platform::MainQueue::async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self || self->inBackground()) return;
    if (auto list = self->list_.lock()) list->pushToLiveVC();
  });
}

void ViewControllerVoIP::enterForegroundNotification() {
  if (!systemCalls().isCallStart()) return;
  services_.clock->after(kForegroundDelayMs, [weak = list_] {
    if (auto list = weak.lock()) list->pushToLiveVC();
  });
}

void ViewControllerVoIP::incomingAnswered_custom(const QVariantMap& userInfo) {
  auto list = list_.lock();
  if (!list) return;
  devices::DeviceModelPtr model = getDeviceModel(userInfo);
  if (platform::Application::shared().isLive()) {
    list->setDevModel(model);
    answerNewIncoming(*list, model);
    return;
  }
  platform::MainQueue::async([weak = list_, model] {
    if (auto list = weak.lock()) {
      list->setDevModel(model);
      list->pushToLiveVC();
    }
  });
}

void ViewControllerVoIP::incomingUnanswered_custom() {
  auto list = list_.lock();
  if (!list || !platform::Application::shared().isLive()) return;
  platform::Application::shared().setAllowRotation(isUpdateFrameOnce(*list));
}

void ViewControllerVoIP::receiveCallPushDuringLive(const QVariantMap& userInfo) {
  platform::MainQueue::async([weak = weak_from_this(), userInfo] {
    auto self = weak.lock();
    auto list = self ? self->list_.lock() : nullptr;
    if (!list) return;
    platform::Application::shared().setAllowRotation(false);
    self->rotationPortrait(*list);
    self->inAppCalls().handleIncomingCall(userInfo);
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

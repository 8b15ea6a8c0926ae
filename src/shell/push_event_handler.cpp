/*
 * Sorts a push by its numeric type and shows it as an alarm alert, a tip or an offer to watch a
 * device. The device comes from the registry or, when unknown there, from a new record that only
 * this push uses. Alarm alerts and offers first ask live_ whether a live view is in front and, if
 * so, go to its banner. Door-lock events can also enter through pushTypeDoorLockEvent(), which
 * shows tips instead of alerts.
 */
#include "shell/push_event_handler.h"

#include <string_view>

#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "shell/alert_controller_custom.h"
#include "shell/door_lock_event_info.h"
#include "shell/door_lock_event_texts.h"
#include "shell/push_payload.h"

namespace shell {
namespace {

constexpr int64_t kPushEventTypeTips = 20;
constexpr int64_t kPushEventTypeTransferLive = 100;
constexpr uint8_t kDoorLockEventTypeAddUser = 0x12;

// Whether `object`'s class, or one it derives from, is named `name`, whatever its namespace.
bool isKindOfClassNamed(const QObject* object, std::string_view name) {
  // A null object skips the loop and reads false. Climbing the superclasses lets a screen derived
  // from the named one match too.
  for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta;
       meta = meta->superClass()) {
    std::string_view className = meta->className();
    // Only the part after the last "::" is compared, so "a::b::Screen" matches "Screen".
    if (const auto colons = className.rfind("::"); colons != std::string_view::npos)
      className.remove_prefix(colons + 2);
    if (className == name) return true;
  }
  return false;
}

// The device list, which opens live views: on the first tab of the key window's root, or on
// the root stack itself.
devices::ViewController* deviceList() {
  ui::Window* window = ui::Window::keyWindow();
  ui::ViewController* root = window ? window->rootViewController() : nullptr;
  // A root that is a stack is used directly. With a tab bar as root this cast gives null and the
  // first tab replaces it; an empty tab bar, or a first tab that is no stack, leaves null and so
  // no list.
  auto* stack = dynamic_cast<ui::NavigationController*>(root);
  if (auto* tabs = dynamic_cast<ui::TabBarController*>(root);
      tabs && !tabs->viewControllers().empty())
    stack = dynamic_cast<ui::NavigationController*>(tabs->viewControllers().front().get());
  if (!stack) return nullptr;
  for (const auto& screen : stack->viewControllers())
    if (auto* list = dynamic_cast<devices::ViewController*>(screen.get())) return list;
  return nullptr;
}

}  // namespace

PushEventHandler::PushEventHandler(std::shared_ptr<devices::LiveScreenEntry> live)
    : live_(std::move(live)) {}

void PushEventHandler::handlePushEvents(const QVariantMap& values) {
  const PushPayload payload(values);
  const int64_t type = payload.type();
  // A type that fits none of the three branches, such as 200, is dropped without a log.
  if (devices::deviceEventType(type)) {
    pushTypeInduction(payload);
  } else if (type == kPushEventTypeTips) {
    showTips(payload.apsName(), payload.apsMessage());
  } else if (type == kPushEventTypeTransferLive) {
    pushTypeTransferLive(values);
  }
}

void PushEventHandler::pushTypeInduction(const PushPayload& payload) {
  // The title is the record's name and not the push's, so a nameless push about a registered
  // device still shows the name from the list.
  const auto model = deviceRecord(payload.uid(), payload.apsName());
  handleAlert(model->name, eventMessage(payload));
}

QString PushEventHandler::eventMessage(const PushPayload& payload) {
  if (const QString message = payload.apsMessage(); !message.isEmpty()) return message;
  // A lock's push may carry no text of its own: its event says what happened.
  const auto kind = devices::deviceEventType(payload.type());
  if (kind == devices::DeviceEventType::DoorLock) {
    // The two lock events differ in where they travel: this one is encoded in "other", the next in
    // "info". Each also has its own table of texts, so field and text method must change together.
    const auto info = DoorLockEventInfo::decode(payload.other());
    return DoorLockEventTexts::doorLockType5Message(info.eventType, info.content);
  }
  if (kind == devices::DeviceEventType::DoorLockInfo) {
    const auto info = DoorLockEventInfo::decode(payload.info());
    return DoorLockEventTexts::doorLockType6Message(info.eventType, info.content);
  }
  // Another event without a message gives an empty text; the alert then shows the device's name
  // alone.
  return {};
}

void PushEventHandler::pushTypeTransferLive(const QVariantMap& values) {
  const PushPayload payload(values);
  // The token is what stands before the first comma: "abc,1" gives "abc", and a text without a
  // comma is taken whole.
  const QString token = payload.other().section(QLatin1Char(','), 0, 0);
  // Asked separately because deviceRecord() returns a record either way. Only a device the
  // registry lacks is marked as shared; a registered one keeps its own flag.
  const bool known = devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(
                         payload.uid()) != nullptr;
  const auto model = deviceRecord(payload.uid(), payload.apsName());
  if (!known) model->isShare = true;
  model->deviceAccessToken = token;
  // The cloud's message says who hands over what; without one the offer still names the device.
  QString offer = payload.apsMessage();
  if (offer.isEmpty()) {
    offer = platform::Strings::get("TransferViewLanguage9");
    offer.replace(QStringLiteral("%@"), model->name);
  }
  // The closure holds the record by shared pointer, since for an unregistered device nothing else
  // here keeps it alive until the user taps.
  auto watch = [model] { openLiveView(model); };
  // Over a live view the banner offers the device, as the alert's second button does.
  if (live_ && live_->isLiveVC(ui::currentViewController())) {
    live_->showHandOverTopAlert(model->name, offer, watch);
    return;
  }
  AlertControllerCustom::showAlertVCTitle(
      model->name, offer, platform::Strings::get("ConfigViewLanguage12"),
      platform::Strings::get("TransferViewLanguage10"), {}, watch);
}

// The list is looked up at the tap, not when the offer appears, because the screens may have
// changed in between. Without a list the tap is only logged.
void PushEventHandler::openLiveView(const devices::DeviceModelPtr& model) {
  devices::ViewController* list = deviceList();
  if (!list) {
    DLOG("no device list to open the live view of %s", qUtf8Printable(model->uuid));
    return;
  }
  // What the list does for a tap on the device: a live view of its own, not a call.
  model->isCall = 0;
  model->callKitUUID = QUuid();
  list->showLiveView(model);
}

// Goes by the `type` argument and does not read the payload's own "type". Unlike eventMessage(),
// it ignores a message in the push and builds the text from the decoded event; other event types
// do nothing.
void PushEventHandler::pushTypeDoorLockEvent(const QVariantMap& values,
                                             devices::DeviceEventType type) {
  const PushPayload payload(values);
  if (type == devices::DeviceEventType::DoorLock) {
    handleDoorLockEventTpye5(DoorLockEventInfo::decode(payload.other()), payload.uid(),
                             payload.apsName());
  } else if (type == devices::DeviceEventType::DoorLockInfo) {
    handleDoorLockEventTpye6(DoorLockEventInfo::decode(payload.info()), payload.uid(),
                             payload.apsName());
  }
}

void PushEventHandler::handleDoorLockEventTpye5(const DoorLockEventInfo& info, const QString& uid,
                                                const QString& name) {
  DLOG("door lock event 0x%02x, user %lld", info.eventType, static_cast<long long>(info.userId));
  // Fetched before the early return below, so a name in the push reaches the record even when no
  // tip is shown.
  const auto model = deviceRecord(uid, name);
  const QString text = DoorLockEventTexts::doorLockType5Message(info.eventType, info.content);
  // The key screen shows the new key user itself.
  if (info.eventType == kDoorLockEventTypeAddUser &&
      isKindOfClassNamed(ui::currentViewController(), kKeysManagerController)) {
    return;
  }
  showTips(model->name, text);
}

void PushEventHandler::handleDoorLockEventTpye6(const DoorLockEventInfo& info, const QString& uid,
                                                const QString& name) {
  DLOG("door lock event 0x%02x, user %lld", info.eventType, static_cast<long long>(info.userId));
  const auto model = deviceRecord(uid, name);
  showTips(model->name, DoorLockEventTexts::doorLockType6Message(info.eventType, info.content));
}

// Exactly one of the two is shown: the banner gets the first chance, the alert follows when no
// live view is in front.
void PushEventHandler::handleAlert(const QString& title, const QString& message) {
  if (shouldByLiveVCProcess(title, message)) return;
  showAlertTitle(title, message);
}

// True means the banner has been shown and the caller must add nothing. A null live_ counts as no
// live view.
bool PushEventHandler::shouldByLiveVCProcess(const QString& title, const QString& detail) {
  if (!live_ || !live_->isLiveVC(ui::currentViewController())) return false;
  live_->showTopAlertView(title, detail);
  return true;
}

void PushEventHandler::showAlertTitle(const QString& title, const QString& message) {
  DLOG("push alert for %s", qUtf8Printable(title));
  // The first button has an empty callback and just closes. The second posts a notification, so
  // this class needs no knowledge of the alarm log screen.
  AlertControllerCustom::showAlertVCTitle(
      title, message, platform::Strings::get("ConfigViewLanguage12"),
      platform::Strings::get("DeviceViewLanguage5"), {}, [] {
        platform::NotificationCenter::defaultCenter().post(
            platform::notifications::GotoAlarmLogViewControllerNotification);
      });
}

void PushEventHandler::showTips(const QString& title, const QString& message) {
  AlertControllerCustom::showTips(title, message);
}

// A new record is not added to the registry and lives as long as its holders. For a registered
// device a non-empty push name overwrites the stored one: "Porch" in the push renames a record
// called "Door", while an empty name leaves "Door".
devices::DeviceModelPtr PushEventHandler::deviceRecord(const QString& uid, const QString& name) {
  auto model = devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
  if (!model) {
    model = std::make_shared<devices::DeviceModel>();
    model->uuid = uid;
  }
  if (!name.isEmpty()) model->name = name;
  return model;
}

}  // namespace shell

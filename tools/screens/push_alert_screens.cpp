// The alerts a push brings up over whatever screen is in front: the alarm alert of a device
// event, the tip of a type-20 push, the offer of a live view a friend handed over, and the
// door-lock text of the push the app was launched with.
#include <QByteArray>
#include <memory>

#include "platform/ui/navigation_controller.h"
#include "screen_registry.h"
#include "shell/push_event_handler.h"

namespace push_alert_screens {

// A titled screen under the alert, as the device list would be.
shell::PushEventHandler& handlerOn(screens::Stage& stage) {
  auto screen = std::make_shared<ui::ViewController>();
  screen->setTitle("Devices");
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  static shell::PushEventHandler handler(std::make_shared<devices::LiveScreenEntry>());
  return handler;
}

QVariantMap push(int type, const QString& message) {
  return {{"type", type},
          {"uid", "PLDEVSIMDOORLOCK0001"},
          {"aps", QVariantMap{{"name", "Front door"}, {"message", message}}}};
}

screens::Registrar alarm("shell_push_alarm_alert", [](screens::Stage& stage) {
  handlerOn(stage).handlePushEvents(push(1, "Someone is at the door"));
  stage.settle();
});

screens::Registrar tip("shell_push_tip_alert", [](screens::Stage& stage) {
  handlerOn(stage).handlePushEvents(push(20, "New firmware is ready for your doorbell"));
  stage.settle();
});

screens::Registrar handOver("shell_push_hand_over_alert", [](screens::Stage& stage) {
  QVariantMap payload = push(100, "demo hands you the live view of Front door");
  payload["other"] = "relay-token,demo";
  handlerOn(stage).handlePushEvents(payload);
  stage.settle();
});

screens::Registrar doorLock("shell_push_door_lock_launch_alert", [](screens::Stage& stage) {
  QVariantMap payload = push(5, QString());
  payload["other"] = QString::fromLatin1(
      QByteArray(R"({"event_type":"10","content":"02","user_id":"7"})").toBase64());
  handlerOn(stage).pushTypeDoorLockEvent(payload, devices::DeviceEventType::DoorLock);
  stage.settle();
});

}  // namespace push_alert_screens

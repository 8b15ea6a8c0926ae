#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "devices/device_list_entries.h"
#include "devices/device_model.h"

class PushPayload;
struct DoorLockEventInfo;

namespace shell {

// Turns a remote push into what the user sees, by its "type": device events 0 to 6 an alarm
// alert (or the live screen's banner while it is in front), 20 a tip, 100 a live view a friend
// handed over, offered in an alert whose second button, or in the live screen's banner whose
// tap, opens that device's live view; for the
// push the app was launched with, the door-lock event's own text. Other types are handled
// elsewhere (200 by the tab bar) or not at all. Main thread.
class PushEventHandler : public devices::PushEvents {
 public:
  // The class name of the lock's key screen, which shows a new key user itself.
  static constexpr const char* kKeysManagerController = "KeysManagerController";

  explicit PushEventHandler(std::shared_ptr<devices::LiveScreenEntry> live);

  void handlePushEvents(const QVariantMap& payload) override;
  void pushTypeDoorLockEvent(const QVariantMap& payload, devices::DeviceEventType type) override;
  void pushTypeTransferLive(const QVariantMap& payload) override;

  // Types 0 to 6.
  void pushTypeInduction(const PushPayload& payload);
  void handleDoorLockEventTpye5(const DoorLockEventInfo& info, const QString& uid,
                                const QString& name);
  void handleDoorLockEventTpye6(const DoorLockEventInfo& info, const QString& uid,
                                const QString& name);
  // The live screen's banner while it is in front, the alarm alert otherwise.
  void handleAlert(const QString& title, const QString& message);
  bool shouldByLiveVCProcess(const QString& title, const QString& detail);

  // "ConfigViewLanguage12" closes it; "DeviceViewLanguage5" posts
  // "GotoAlarmLogViewControllerNotification".
  static void showAlertTitle(const QString& title, const QString& message);
  static void showTips(const QString& title, const QString& message);
  // Through the device list, as a tap on the device opens it; a live screen already on the
  // stack comes to the front and turns to the device.
  static void openLiveView(const devices::DeviceModelPtr& model);

 private:
  // The alert's text of a device event: the push's message, else a lock event's own text.
  static QString eventMessage(const PushPayload& payload);
  // The registry's record of `uid`, else a new one outside it, named `name` unless that is
  // absent: a push without a name keeps the name the list shows.
  static devices::DeviceModelPtr deviceRecord(const QString& uid, const QString& name);

  std::shared_ptr<devices::LiveScreenEntry> live_;
};

}  // namespace shell

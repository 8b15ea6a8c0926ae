#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "account/my_http_manneger.h"
#include "device_model.h"

namespace devices {

// The device list's per-row requests: the door-lock capability and the two alarm-push writes.
// Used on the main thread; replies come back to it.
class DeviceListRequests {
 public:
  // Shows a switch position; called on the main queue once the last write of a device ends.
  using ShowSwitch = std::function<void(bool on)>;

  DeviceListRequests();

  // Sets `isLock` from the "lockState<uid>" cache or from the cloud; `changed` runs on main
  // once the cloud's answer has been stored, `ended` once the request has ended however (at
  // once when none is sent). Without `noteNoLock` a device that is no lock and has no entry gets
  // none (no entry reads as "noLock"): the list asks for thousands of devices, whose entries
  // would fill the settings file, and the sign-in kept there, past its bound.
  void getDeviceStateWithModel(const DeviceModelPtr& model, std::function<void()> changed = {},
                               std::function<void()> ended = {}, bool noteNoLock = true);
  // Writes the own device's alarm push. Only the reply to the latest write of a device moves
  // the switch: to the requested state on "success", else to the state the cloud last stored.
  void setalarmPushWithSwithButton(bool on, const DeviceModelPtr& model, ShowSwitch show);
  // The same for a device shared with the user.
  void setBeShareAlarmPushWithSwitchButton(bool on, const DeviceModelPtr& model, ShowSwitch show);
  // The same for the own device's offline push.
  void setOfflinePushWithSwithButton(bool on, const DeviceModelPtr& model, ShowSwitch show);

  static QString lockStateKey(const QString& uid) { return QStringLiteral("lockState") + uid; }
  // Whether the cloud's answer to the door-lock question says the device is a lock: nothing
  // when it answers neither way.
  static std::optional<bool> lockStateOf(const std::optional<QByteArray>& data,
                                         const std::optional<account::HttpUrlResponse>& response);

 private:
  struct Writes;
  // Sends one write once the record's earlier writes are answered, with the body `body` makes
  // then; the reply decides whether the cloud took the value. Without a `record` URL the switch
  // goes back.
  void write(bool on, const DeviceModelPtr& model, ShowSwitch show,
             const std::optional<QString>& record, std::function<QByteArray()> body,
             bool requireJson, bool DeviceModel::*field);

  // Lives as long as a reply may still arrive.
  std::shared_ptr<Writes> writes_;
};

}  // namespace devices

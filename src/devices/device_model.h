#pragma once

#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <cstdint>
#include <memory>

namespace devices {

// The record of one device, shared by every screen that shows it: a change made by one holder
// is seen by all. Owned by the main thread; a null QString stands for a text never set.
class DeviceModel {
 public:
  QString device;  // the kind as decimal text: "1" doorbell, "2" lock, "3"/"4" camera
  QString img;     // picture URL
  QString name;
  QString uuid;  // the identity of the record
  QString deviceAccessToken;
  QString wifiName;
  int64_t device_id = 0;  // the cloud's record id of an own device
  bool is_Push = false;
  bool offlinePush = false;
  bool isShare = false;
  bool isLock = false;
  bool synchro = false;
  int64_t time_zone = 0;  // minutes east of GMT
  QString city;
  QString timeZoneString;
  bool isSee_videos = false;
  bool isReplay_theater = false;
  bool isVideo_intercom = false;
  bool isAlarm_push = false;
  bool isLocal = false;
  QString desIp;
  uint8_t isCall = 0;
  QUuid callKitUUID;

  virtual ~DeviceModel() = default;

  int deviceType() const { return device.toInt(); }

  // One entry per field of this class, keyed by the field's name; unset texts and a null
  // call id have no entry.
  QVariantMap getDictionaryFromSelf() const;
  // A record with every entry of `dictionary` set on the field of its name; unknown keys are
  // logged and skipped. With another record's dictionary this makes a copy of it.
  static std::shared_ptr<DeviceModel> initWithDictionary(const QVariantMap& dictionary);

  // The text form for log lines.
  virtual QString description() const;

  bool operator==(const DeviceModel&) const = default;
};

using DeviceModelPtr = std::shared_ptr<DeviceModel>;

// Whether `uid` is a device uid as devices carry it: ASCII letters and digits, at least one.
// Other text from the cloud goes into request paths, file names and keys, where "/", "." or
// "%" would lead elsewhere.
bool isDeviceUid(const QString& uid);

}  // namespace devices

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "device_model.h"
#include "platform/bounded_text.h"

namespace devices {

// Names from the cloud longer than this are cut to it, ending in "…".
inline constexpr int kMaxCloudNameLength = platform::kMaxPeerNameLength;

// One element of the own-device list (GET "user/device") as a new record.
DeviceModelPtr deviceFromOwnRow(const QJsonObject& row);
// One element of the list of devices shared with the user (GET "device/share/app").
DeviceModelPtr deviceFromSharedRow(const QJsonObject& row);

// A list reply's records, or nothing when the body is not a JSON array. A row whose uid is not
// a device uid (isDeviceUid) is left out and logged.
std::optional<std::vector<DeviceModelPtr>> ownDevicesFromList(const QByteArray& body);
std::optional<std::vector<DeviceModelPtr>> sharedDevicesFromList(const QByteArray& body);

// The platform's short name of the fixed zone `minutes` east of GMT.
QString timeZoneAbbreviation(int64_t minutes);

}  // namespace devices

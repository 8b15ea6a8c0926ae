#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "device_model.h"

namespace devices {

// The last device list the cloud gave a user, kept in the app data folder so that the list can
// still be shown, marked as not current, while the cloud cannot be reached.
class DeviceListCache {
 public:
  struct Saved {
    std::vector<DeviceModelPtr> own;
    std::vector<DeviceModelPtr> shared;
    QDateTime savedAt;  // UTC
  };

  static QString path();
  // Replaces the stored list with the two list replies (JSON arrays as the cloud sent them);
  // the file is swapped in whole, so a crash leaves the old or the new one.
  static bool save(int64_t userId, const QByteArray& ownList, const QByteArray& sharedList);
  // The list stored for `userId`; nothing for another user's list or a damaged file.
  static std::optional<Saved> load(int64_t userId);
};

}  // namespace devices

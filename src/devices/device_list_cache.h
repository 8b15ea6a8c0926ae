#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "account/my_http_manneger.h"
#include "device_model.h"

namespace devices {

// The last device list the cloud gave a user, kept in the app data folder so that the list can
// still be shown, marked as not current, while the cloud cannot be reached.
class DeviceListCache {
 public:
  // Two lists at their reply limit and the few members around them.
  static constexpr qint64 kMaxFileBytes = 2 * account::kListReplyLimit + 4096;

  struct Saved {
    std::vector<DeviceModelPtr> own;
    std::vector<DeviceModelPtr> shared;
    QDateTime savedAt;  // UTC
  };

  static QString path();
  // Replaces the stored list with the two list replies (JSON arrays as the cloud sent them);
  // the file is swapped in whole, so a crash leaves the old or the new one. Written off the
  // caller's thread, one save after another: a list of thousands held the main thread for tenths
  // of a second.
  static void save(int64_t userId, const QByteArray& ownList, const QByteArray& sharedList);
  // Returns once the saves asked for before are written.
  static void flush();
  // The list stored for `userId`, once the saves asked for before are written; nothing for
  // another user's list, nor for a file that cannot be read (not a regular file, too large,
  // damaged), of which the user hears through FileFaults.
  static std::optional<Saved> load(int64_t userId);
};

}  // namespace devices

#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "account/cloud_reply.h"
#include "devices/fri_info_model.h"

namespace live {

// The live view's cloud request for the friends a device is shared with.
class LiveNetViewModel {
 public:
  using FriendsCallback = std::function<void(const std::vector<devices::FriInfoModel>& friends)>;

  // The friends the device `uid` is shared with, on the main thread; an empty list when the
  // request failed or the cloud refused. Signed out, nothing is sent and no callback comes; nor
  // does one for a reply of an unknown media type.
  static void getShareDeviceInfoWithDeviceUid(const QString& uid, FriendsCallback callback);

  // A friend-list reply read: the friends (isFriend set), or nothing for an unknown media type.
  static std::optional<std::vector<devices::FriInfoModel>> friendsFromReply(
      const account::CloudReply& reply);
};

}  // namespace live

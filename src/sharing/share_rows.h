#pragma once

#include <optional>
#include <vector>

#include "account/cloud_reply.h"
#include "devices/fri_info_model.h"
#include "sharing/share_device_info_model.h"

namespace sharing {

// The rows of a list reply ("text/html" holding a JSON array), one per object of the array;
// other elements are skipped. Nothing when the reply is no such list: an error object, another
// type, a transport error or a body that does not parse.
std::optional<std::vector<ShareDeviceInfoModel>> shareRows(const account::CloudReply& reply);
// The friends of a friend-list reply, marked as friends.
std::optional<std::vector<devices::FriInfoModel>> friendRows(const account::CloudReply& reply);

}  // namespace sharing

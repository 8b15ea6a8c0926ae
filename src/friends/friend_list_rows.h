#pragma once

#include <QByteArray>
#include <vector>

#include "account/cloud_reply.h"
#include "devices/fri_info_model.h"

namespace friends {

// A row's kind as the friend list tells it: `isFriend` decides first.
enum class FriendKind { Received, Sent, Friend };
FriendKind kindOf(const devices::FriInfoModel& row);

// What a request row tells beside the name: sent and waiting, or asking; nothing for a friend.
QString requestText(const devices::FriInfoModel& row);

// The rows of a "text/html" array body, one per object element in order; anything else adds
// none.
std::vector<devices::FriInfoModel> rowsOfArray(const QByteArray& body);

// The rows one list reply brings, flagged as `kind`: only a "text/html" reply counts.
std::vector<devices::FriInfoModel> listRows(const account::CloudReply& reply, FriendKind kind);

// Received requests, then sent requests, then friends, each in collection order; nothing is
// merged away.
std::vector<devices::FriInfoModel> mergeRows(const std::vector<devices::FriInfoModel>& rows);

}  // namespace friends

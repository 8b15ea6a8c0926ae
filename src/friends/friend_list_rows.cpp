#include "friend_list_rows.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/strings.h"

namespace friends {

FriendKind kindOf(const devices::FriInfoModel& row) {
  if (row.isFriend) return FriendKind::Friend;
  return row.isReqAdd ? FriendKind::Sent : FriendKind::Received;
}

QString requestText(const devices::FriInfoModel& row) {
  switch (kindOf(row)) {
    case FriendKind::Received:
      return platform::Strings::get("FriendManagerViewLanguage21");
    case FriendKind::Sent:
      return platform::Strings::get("FriendManagerViewLanguage20");
    case FriendKind::Friend:
      break;
  }
  return {};
}

std::vector<devices::FriInfoModel> rowsOfArray(const QByteArray& body) {
  std::vector<devices::FriInfoModel> rows;
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isArray()) return rows;
  for (const QJsonValue& element : doc.array()) {
    if (element.isObject())
      rows.push_back(devices::FriInfoModel::initWithDictionary(element.toObject()));
  }
  return rows;
}

std::vector<devices::FriInfoModel> listRows(const account::CloudReply& reply, FriendKind kind) {
  if (reply.error || !account::CloudListReply::is(reply.response)) return {};
  auto rows = rowsOfArray(reply.data.value_or(QByteArray()));
  for (auto& row : rows) {
    row.isFriend = kind == FriendKind::Friend;
    // A friend's row keeps the request flag it came with.
    if (kind != FriendKind::Friend) row.isReqAdd = kind == FriendKind::Sent;
  }
  return rows;
}

std::vector<devices::FriInfoModel> mergeRows(const std::vector<devices::FriInfoModel>& rows) {
  std::vector<devices::FriInfoModel> merged;
  merged.reserve(rows.size());
  for (FriendKind kind : {FriendKind::Received, FriendKind::Sent, FriendKind::Friend}) {
    for (const auto& row : rows)
      if (kindOf(row) == kind) merged.push_back(row);
  }
  return merged;
}

}  // namespace friends

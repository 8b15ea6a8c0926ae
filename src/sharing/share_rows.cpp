/*
 * Turns list replies into typed rows, keeping the order of the array. An empty array gives an
 * empty list, whereas a reply that is no list gives no value, so callers can tell the two apart.
 */
#include "sharing/share_rows.h"

#include <QJsonArray>

#include "sharing/screen_reply.h"

namespace sharing {

std::optional<std::vector<ShareDeviceInfoModel>> shareRows(const account::CloudReply& reply) {
  const auto array = listArray(reply);
  if (!array) return {};
  std::vector<ShareDeviceInfoModel> rows;
  for (const QJsonValue& value : *array)
    if (value.isObject())
      rows.push_back(ShareDeviceInfoModel::initWithDictionary(value.toObject()));
  return rows;
}

std::optional<std::vector<devices::FriInfoModel>> friendRows(const account::CloudReply& reply) {
  const auto array = listArray(reply);
  if (!array) return {};
  std::vector<devices::FriInfoModel> rows;
  for (const QJsonValue& value : *array) {
    if (!value.isObject()) continue;
    auto row = devices::FriInfoModel::initWithDictionary(value.toObject());
    // Set after the dictionary is read, so the mark holds whatever the row itself said.
    row.isFriend = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace sharing

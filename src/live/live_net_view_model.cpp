/*
 * Fetches the friends a device is shared with and turns the cloud's answer into friend records.
 * The request's completion packs data, response and error into one reply, a separate reader sorts
 * that into friends, an empty list or no answer, and the first two go on to the caller through the
 * main queue.
 */
#include "live/live_net_view_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "devices/device_list_view_model.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace live {

std::optional<std::vector<devices::FriInfoModel>> LiveNetViewModel::friendsFromReply(
    const account::CloudReply& reply) {
  std::vector<devices::FriInfoModel> friends;
  if (reply.error) {
    DLOG("share friends error %s", qPrintable(reply.error->text));
    return friends;
  }
  // Neither an error nor a response counts as no answer, so the caller is not called, unlike the
  // empty list a failure gives.
  if (!reply.response) return std::nullopt;
  const QByteArray body = reply.data.value_or(QByteArray());
  if (account::CloudListReply::is(reply.response)) {
    // Only objects in an array are rows; anything else adds no friend.
    for (const QJsonValue& row : QJsonDocument::fromJson(body).array()) {
      if (!row.isObject()) continue;
      friends.push_back(devices::FriInfoModel::initWithDictionary(row.toObject()));
      // Set after the record is built, so the flag is true whatever the row held.
      friends.back().isFriend = true;
    }
    return friends;
  }
  if (reply.isJson()) {
    DLOG("share friends refused: %s", body.constData());
    return friends;
  }
  return std::nullopt;
}

void LiveNetViewModel::getShareDeviceInfoWithDeviceUid(const QString& uid,
                                                       FriendsCallback callback) {
  const auto token = devices::userToken();
  if (!token) return;
  const QString url = account::MyHttpManneger::urlWithQuery(
      account::CloudAPIBaseURL() + "/device/share/device", {{"uid", uid}});
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, token,
      [callback = std::move(callback)](const std::optional<QByteArray>& data,
                                       const std::optional<account::HttpUrlResponse>& response,
                                       const std::optional<account::HttpError>& error) {
        auto friends = friendsFromReply({data, response, error});
        if (!friends || !callback) return;
        // The list moves into the closure, because it must outlive this completion.
        platform::MainQueue::async(
            [callback, friends = std::move(*friends)] { callback(friends); });
      });
}

}  // namespace live

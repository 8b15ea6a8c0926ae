/*
 * Asks the cloud for a device's token, turns the answer into a plain value and applies it on the
 * main thread. The request's callback parses with read, then queues a step that asks `alive`,
 * writes the record through applyTo and runs the completion, in that order. A uuid that gives no
 * path segment sends no request, but its outcome takes the same queue and the same `alive` test.
 */
#include "live/device_access_token_request.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/path_segment.h"
#include "devices/device_list_view_model.h"
#include "devices/json_values.h"
#include "live/session/live_session.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace live {

namespace {

DeviceAccessTokenReply unusable() { return {false, QString(TOKEN_DATA_ERROR), std::nullopt}; }

}  // namespace

DeviceAccessTokenReply DeviceAccessTokenReply::read(const account::CloudReply& reply) {
  // Tested first, so a failed transfer has no text, while an answer that arrived but cannot be
  // read has TOKEN_DATA_ERROR.
  if (reply.error) return {false, std::nullopt, std::nullopt};
  if (!reply.isJson() || !reply.data) return unusable();
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(*reply.data, &error);
  // Only an object can carry the members below.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return unusable();
  const QJsonObject object = document.object();

  const QString message = devices::jsonText(object.value("message"));
  if (message != QLatin1String("success")) {
    DLOG("device token refused: %s", qPrintable(message));
    // A refusal also has success true, since the cloud did answer. Only a present `grant` tells a
    // token from the server's refusal text.
    return {true, message.isNull() ? std::nullopt : std::optional(message), std::nullopt};
  }
  const QJsonValue token = object.value("token");
  // A "success" message alone is not enough: without a string token nothing is granted.
  if (!token.isString()) return unusable();

  Grant grant;
  grant.token = token.toString();
  // Pieces match whole: a blank after a comma makes the next word match nothing.
  for (const QString& word : object.value("per").toString().split(',')) {
    // Unknown words are passed over and unnamed permissions stay false: "See_video,Alarm_push"
    // sets two flags, "See_video, Alarm_push" only the first. A missing "per" grants none.
    if (word == QLatin1String("See_video")) grant.isSee_videos = true;
    if (word == QLatin1String("Video_intercom")) grant.isVideo_intercom = true;
    if (word == QLatin1String("Replay_theater")) grant.isReplay_theater = true;
    if (word == QLatin1String("Alarm_push")) grant.isAlarm_push = true;
  }
  // Any other value, or no "asc" at all, counts as the user's own device.
  grant.isShare = object.value("asc").toString() == QLatin1String("other");
  return {true, grant.token, grant};
}

void DeviceAccessTokenReply::applyTo(devices::DeviceModel& model) const {
  // Without a grant the record keeps its earlier token and flags.
  if (!grant) return;
  // False flags are written too, so a permission missing from the new reply is withdrawn from the
  // record.
  model.isSee_videos = grant->isSee_videos;
  model.isAlarm_push = grant->isAlarm_push;
  model.isVideo_intercom = grant->isVideo_intercom;
  model.isReplay_theater = grant->isReplay_theater;
  model.isShare = grant->isShare;
  model.deviceAccessToken = grant->token;
}

void getDeviceAccessToken(const devices::DeviceModelPtr& model, std::function<bool()> alive,
                          DeviceAccessTokenCompletion completion) {
  // `model` is dereferenced here unchecked, so callers must pass a non-null one.
  const auto uid = account::pathSegment(model->uuid);
  if (!uid) {
    DLOG("device token: the uid names no request path");
    platform::MainQueue::async([alive, completion, reply = unusable()] {
      if (alive()) completion(reply.success, reply.text);
    });
    return;
  }
  const QString url = account::CloudAPIBaseURL() + "/user/device/all/" + *uid + "/token";
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, devices::userToken(),
      [model, alive = std::move(alive), completion = std::move(completion)](
          const std::optional<QByteArray>& data,
          const std::optional<account::HttpUrlResponse>& response,
          const std::optional<account::HttpError>& error) {
        if (error) DLOG("device token error %s", qPrintable(error->text));
        // The record and the caller live on the main thread: the reply is read here and the
        // outcome taken there.
        platform::MainQueue::async([model, alive, completion,
                                    reply = DeviceAccessTokenReply::read({data, response, error})] {
          // Asked before the write, so a dropped attempt leaves the record untouched. The
          // completion comes last and finds the new token already in the model.
          if (!alive()) return;
          reply.applyTo(*model);
          completion(reply.success, reply.text);
        });
      });
}

void getDeviceAccessToken(const devices::DeviceModelPtr& model, std::weak_ptr<LiveSession> session,
                          DeviceAccessTokenCompletion completion) {
  getDeviceAccessToken(
      model,
      [session = std::move(session)] {
        // Only a weak pointer is held while the request runs, so a pending reply does not keep the
        // session alive; an ended session answers false.
        const auto live = session.lock();
        return live && !live->isWillDisAppear();
      },
      std::move(completion));
}

}  // namespace live

// The device access token of the session.
#include <QJsonDocument>
#include <QJsonObject>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "live/living_room_base_vc.h"
#include "platform/main_queue.h"

namespace live {

void LivingRoomBaseVC::getDeviceAccessToken(const devices::DeviceModelPtr& model,
                                            TokenCompletion completion) {
  const QString url =
      account::CloudAPIBaseURL() + QStringLiteral("/user/device/all/%1/token").arg(model->uuid);
  const QString userToken = account::UserLoginModel::shareManager().token();
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, userToken.isNull() ? std::nullopt : std::optional<QString>(userToken),
      [model, completion](const std::optional<QByteArray>& data,
                          const std::optional<account::HttpUrlResponse>& response,
                          const std::optional<account::HttpError>& error) {
        // The record belongs to the main thread: it is read and written there.
        platform::MainQueue::async([model, completion, data, response, error] {
          if (error || !data || !response) return completion(false, std::nullopt);
          const QString mime = QStringLiteral("MIMETypeError");
          if (response->mimeType != QStringLiteral("application/json"))
            return completion(false, mime);
          const auto json = QJsonDocument::fromJson(*data);
          if (!json.isObject()) return completion(false, mime);
          const auto reply = json.object();
          const auto message = reply.value(QStringLiteral("message"));
          if (message.toString() != QStringLiteral("success")) {
            return completion(
                true, message.isString() ? std::optional(message.toString()) : std::nullopt);
          }
          if (!reply.value(QStringLiteral("token")).isString()) return completion(false, mime);
          model->isSee_videos = model->isAlarm_push = false;
          model->isVideo_intercom = model->isReplay_theater = false;
          for (const auto& piece : reply.value(QStringLiteral("per")).toString().split(',')) {
            if (piece == QStringLiteral("See_video")) model->isSee_videos = true;
            if (piece == QStringLiteral("Video_intercom")) model->isVideo_intercom = true;
            if (piece == QStringLiteral("Replay_theater")) model->isReplay_theater = true;
            if (piece == QStringLiteral("Alarm_push")) model->isAlarm_push = true;
          }
          model->isShare = reply.value(QStringLiteral("asc")).toString() == QStringLiteral("other");
          model->deviceAccessToken = reply.value(QStringLiteral("token")).toString();
          completion(true, model->deviceAccessToken);
        });
      });
}

}  // namespace live

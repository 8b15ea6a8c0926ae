#include "device_list_view_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/my_http_manneger.h"
#include "account/path_segment.h"
#include "account/user_login_model.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace devices {

std::optional<QString> userToken() {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isEmpty()) return std::nullopt;
  return token;
}

void DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(
    const DeviceModelPtr& model, std::function<void(const QString& token)> completion) {
  const auto uid = account::pathSegment(model->uuid);
  if (!uid) {
    DLOG("device token: the uid names no request path");
    platform::MainQueue::async([completion] {
      if (completion) completion(QString());
    });
    return;
  }
  const QString url = account::CloudAPIBaseURL() + "/user/device/all/" + *uid + "/token";
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, userToken(),
      [model, completion](const std::optional<QByteArray>& data,
                          const std::optional<account::HttpUrlResponse>& response,
                          const std::optional<account::HttpError>& error) {
        platform::MainQueue::async([model, completion, data, response, error] {
          QString token;
          if (error) {
            DLOG("device token error %s", qPrintable(error->text));
          } else if (data && response && response->mimeType == "application/json") {
            const QJsonValue value = QJsonDocument::fromJson(*data).object().value("token");
            if (value.isString()) {
              token = value.toString();
              model->deviceAccessToken = token;
            }
          }
          if (completion) completion(token);
        });
      });
}

}  // namespace devices

/*
 * Registers a device with the cloud account: send() posts the device's uid and the chosen kind's
 * name with the user's token, and the reply is boiled down to one AddDeviceAnswer for the caller's
 * completion.
 */
#include "onboarding/add_device_request.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/user_login_model.h"
#include "devices/global_device_models_manager.h"
#include "platform/dlog.h"

namespace onboarding {

AddDeviceAnswer AddDeviceAnswer::read(const std::optional<QByteArray>& data,
                                      const std::optional<account::HttpError>& error) {
  // An error wins even if data came with it. Empty data is not valid JSON, so it ends as NotJson
  // further down.
  if (error || !data) return {Kind::TransportError, {}};
  QJsonParseError parse{};
  const QJsonDocument document = QJsonDocument::fromJson(*data, &parse);
  if (parse.error != QJsonParseError::NoError) return {Kind::NotJson, {}};
  // Valid JSON without a text under "message", such as [] or {"message": 5}, still counts as
  // Message, with an empty word.
  return {Kind::Message, document.object().value("message").toString()};
}

QString AddDeviceRequest::url() {
  return account::CloudAPIBaseURL() + QStringLiteral("/user/device");
}

QByteArray AddDeviceRequest::body(const QString& uid, const QString& name) {
  const QJsonObject object{{"uid", uid}, {"name", name.isNull() ? QString("") : name}, {"push", 1}};
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void AddDeviceRequest::send(const QString& uid, Completion completion) {
  const QString name = devices::GlobalDeviceModelsManager::shareManager().selectedDeviceTypeName();
  DLOG("add device %s", qUtf8Printable(uid));
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      url(), account::UserLoginModel::shareManager().token(), body(uid, name),
      [uid, completion = std::move(completion)](const std::optional<QByteArray>& data,
                                                const std::optional<account::HttpUrlResponse>&,
                                                const std::optional<account::HttpError>& error) {
        const AddDeviceAnswer answer = AddDeviceAnswer::read(data, error);
        DLOG("add device %s: %s", qUtf8Printable(uid),
             answer.kind == AddDeviceAnswer::Kind::TransportError ? "no answer"
             : answer.kind == AddDeviceAnswer::Kind::NotJson      ? "not JSON"
                                                                  : qUtf8Printable(answer.message));
        completion(answer);
      });
}

}  // namespace onboarding

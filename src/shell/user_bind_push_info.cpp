/*
 * Reads a stored push token, wraps it with the language and bundle id in a JSON body and posts it
 * to the cloud with the current login token. The two bind calls differ in the stored key, the path
 * and the bundle id they pass to one shared upload. Nothing is returned to the caller; the outcome
 * ends in the log.
 */
#include "shell/user_bind_push_info.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/user_defaults.h"

namespace {

void upload(const char* tokenKey, const QString& path, const QString& bundleId) {
  // Logout only marks the account signed out: its stored session must not bind it again.
  if (account::UserLoginModel::storedLoginKind() == account::LoginKind::SignedOut) {
    DLOG("%s not uploaded: signed out", tokenKey);
    return;
  }
  // The tokens are the push channel's credentials: they stay out of the log.
  const QString pushToken = platform::UserDefaults::standard().string(QLatin1String(tokenKey));
  DLOG("%s %s", tokenKey, pushToken.isEmpty() ? "absent" : "present");
  if (pushToken.isEmpty()) return;
  const QJsonObject body{{"push_token", pushToken},
                         {"language", UserBindPushInfo::getPreferredLanguage()},
                         {"dev", 1},
                         {"bundleid", bundleId}};
  // The callback owns a copy of the path, since it may run after this function has returned.
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      account::CloudAPIBaseURL() + path, account::UserLoginModel::shareManager().token(),
      QJsonDocument(body).toJson(),
      [path](const std::optional<QByteArray>& data,
             const std::optional<account::HttpUrlResponse>& response,
             const std::optional<account::HttpError>& error) {
        if (error) {
          DLOG("push token upload %s failed: %s", qPrintable(path), qPrintable(error->text));
          return;
        }
        // Without a response the type is empty, so the body is logged only when a reply declares
        // itself as JSON.
        const QString mime = response ? response->mimeType : QString();
        DLOG("push token upload %s: %s %s", qPrintable(path), qPrintable(mime),
             mime == "application/json" && data ? platform::loggableBody(*data).constData() : "");
      });
}

}  // namespace

void UserBindPushInfo::bindVoipPush() {
  // VoIP pushes go under their own identifier: app.porchlight becomes app.porchlight.voip.
  upload(kVoipTokenKey, QStringLiteral("/user/token"), bundleIdentifier() + ".voip");
}

void UserBindPushInfo::bindRemotePush() {
  upload(kRemoteTokenKey, QStringLiteral("/user/message/token"), bundleIdentifier());
}

QString UserBindPushInfo::getPreferredLanguage() {
  return account::MyHttpManneger::getPreferredLanguage();
}

QString UserBindPushInfo::bundleIdentifier() {
  return QString::fromStdString(platform::Config::get().text("bundleid", "app.porchlight"));
}

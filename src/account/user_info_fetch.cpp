/*
 * Requests the session's user record, turns the reply into a new record and reports it to the
 * owner's callback. A failed reply, one sent under another token or one that is not "text/html"
 * leaves the current record in place and ends in the log. The reply handler is given only a weak
 * pointer to the fetch.
 */
#include "user_info_fetch.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "account/cloud_reply.h"
#include "account/user_login_model.h"
#include "platform/dlog.h"
#include "platform/loggable.h"

namespace account {

std::shared_ptr<UserInfoFetch> UserInfoFetch::create(Installed installed) {
  // The constructor is private, which rules out make_shared; weak_from_this() in getUserInfo needs
  // the object to be owned by a shared_ptr.
  return std::shared_ptr<UserInfoFetch>(new UserInfoFetch(std::move(installed)));
}

void UserInfoFetch::getUserInfo() {
  auto& session = UserLoginModel::shareManager();
  if (session.username().isNull() || session.token().isNull()) return;
  const QString token = session.token();
  MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      CloudAPIBaseURL() + QStringLiteral("/user"), token,
      replyOnMain<UserInfoFetch>(
          weak_from_this(),
          [token](UserInfoFetch& self, const CloudReply& reply) { self.replied(reply, token); }));
}

void UserInfoFetch::replied(const CloudReply& reply, const QString& sentToken) {
  if (reply.error) {
    DLOG("user record: %s", qPrintable(reply.error->text));
    return;
  }
  if (UserLoginModel::shareManager().token() != sentToken) {
    DLOG("user record of an earlier session dropped");
    return;
  }
  if (!reply.response || reply.response->mimeType != QLatin1String("text/html")) {
    DLOG("user record: %s", platform::loggableBody(reply.data.value_or(QByteArray())).constData());
    return;
  }
  userInfoModel_ = recordFromReply(reply.data.value_or(QByteArray()));
  if (installed_) installed_(userInfoModel_);
}

std::shared_ptr<UserInfoModel> UserInfoFetch::recordFromReply(const QByteArray& body) {
  auto record = std::make_shared<UserInfoModel>();
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  // Text that is not JSON lands here too, since fromJson then gives a null document; the caller
  // installs the empty record.
  if (!doc.isArray()) return record;
  for (const QJsonValue& element : doc.array()) {
    if (element.isObject()) record->setValuesWithDictionary(element.toObject());
  }
  return record;
}

}  // namespace account

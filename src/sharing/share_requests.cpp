/*
 * Builds what the sharing screens send to the cloud and turns the replies into what the user sees.
 * Names and uids go through escape or segment on their way into a URL, while bodies are left to
 * the JSON writer, which does its own quoting. On the way back, message takes the cloud's word out
 * of a reply, and the tip functions compare it as exact text. The functions keep no state, so they
 * can be called in any order.
 */
#include "sharing/share_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "account/http_failure.h"
#include "account/path_segment.h"
#include "platform/strings.h"
#include "sharing/share_set_model.h"

namespace sharing {
namespace {

QString api(const char* path) { return account::CloudAPIBaseURL() + QLatin1String(path); }

}  // namespace

// Percent-encoding leaves pure ASCII, so the Latin-1 conversion loses nothing: "a/b,c d" becomes
// "a%2Fb,c%20d".
QString ShareRequests::escape(const QString& value) {
  return QString::fromLatin1(value.toUtf8().toPercentEncoding(","));
}

// Escaping alone would not do for a path, since dots are unreserved and ".." would come out
// unchanged.
std::optional<QString> ShareRequests::segment(const QString& value) {
  if (!account::pathSegment(value)) return std::nullopt;
  return escape(value);
}

QString ShareRequests::groupListUrl() { return api("/device/app/group/share"); }
// A query value is not resolved as a path, so escape is enough here and an empty name still gives
// a URL.
QString ShareRequests::groupRowsUrl(const QString& group) {
  return api("/device/share/group?group=") + escape(group);
}
QString ShareRequests::deviceRowsUrl(const QString& uid) {
  return api("/device/share/device?uid=") + escape(uid);
}
QString ShareRequests::friendListUrl() { return api("/device/share/friend"); }
QString ShareRequests::allSharesUrl() { return api("/device/app/share"); }
QString ShareRequests::createUrl() { return api("/device/app/share"); }
// The caller must test the result before sending; the same holds for renameUrl and deleteUrl.
std::optional<QString> ShareRequests::changeUrl(const QString& group) {
  const auto name = segment(group);
  if (!name) return std::nullopt;
  return api("/device/share/group/") + *name;
}
std::optional<QString> ShareRequests::renameUrl(const QString& group) {
  const auto name = segment(group);
  if (!name) return std::nullopt;
  return api("/device/share/app/") + *name;
}
std::optional<QString> ShareRequests::deleteUrl(const QString& group) {
  const auto name = segment(group);
  if (!name) return std::nullopt;
  return api("/device/delete/group/share/") + *name;
}
QString ShareRequests::transferUrl() { return api("/device/app/transfer"); }

// The times go out as texts, so 480 is sent as "480". The record's dev_id and suid are not part of
// the body.
QByteArray ShareRequests::shareGroupBody(const ShareSetModel& model) {
  const QJsonObject body{{"duid", model.duid},
                         {"suids", QJsonArray::fromStringList(model.friUidArr)},
                         {"group_name", model.group_name},
                         {"starttime", QString::number(model.starttime)},
                         {"endtime", QString::number(model.endtime)},
                         {"per", QJsonArray::fromStringList(model.perArr)},
                         {"status", 0}};
  return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QByteArray ShareRequests::renameBody(const QString& groupName) {
  return QJsonDocument(QJsonObject{{"group_name", groupName}}).toJson(QJsonDocument::Indented);
}

// Here suid is a JSON number, unlike the members in shareGroupBody, which are sent as texts.
QByteArray ShareRequests::transferBody(const QString& duid, int64_t suid) {
  const QJsonObject body{{"duid", duid}, {"suid", qint64(suid)}, {"status", 0}};
  return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

QString ShareRequests::message(const account::CloudReply& reply) {
  if (!reply.isJson()) return {};
  return account::CloudStatusReply::message(reply.data).value_or(QString());
}

bool ShareRequests::isSuccess(const account::CloudReply& reply) {
  return reply.isJson() && message(reply) == QLatin1String("success");
}

// The transport error is tested first and is the one case that keeps the user on the screen. A
// reply that is not JSON ends in the last line together with unknown words: its tip stays up.
SaveTip changeTip(const account::CloudReply& reply) {
  if (reply.error) return {"ShareSettingViewLanguage10", true, false};
  const QString word = ShareRequests::message(reply);
  if (reply.isJson() && word == QLatin1String("success"))
    return {"ShareSettingViewLanguage9", true, true};
  if (reply.isJson() && word == QLatin1String("Sharing upper limit"))
    return {"ShareSettingViewLanguage13", true, true};
  return {"ShareSettingViewLanguage10", false, true};
}

// Differs from changeTip in the unknown word: that tip hides by itself, and just the reply that is
// not JSON leaves one standing.
SaveTip createTip(const account::CloudReply& reply) {
  if (reply.error) return {"ShareSettingViewLanguage12", true, false};
  if (!reply.isJson()) return {"ShareSettingViewLanguage12", false, true};
  const QString word = ShareRequests::message(reply);
  if (word == QLatin1String("success")) return {"ShareSettingViewLanguage11", true, true};
  if (word == QLatin1String("Sharing upper limit"))
    return {"ShareSettingViewLanguage13", true, true};
  return {"ShareSettingViewLanguage12", true, true};
}

QString transferFailure(const QString& reason) {
  return platform::Strings::get("TransferViewLanguage5") + QLatin1Char('\n') + reason;
}

TransferOutcome transferOutcome(const account::CloudReply& reply, const QString& friendName) {
  if (reply.error) return {true, transferFailure(account::httpFailureText(reply.error->failure))};
  if (!reply.isJson()) return {};
  // Read directly rather than through ShareRequests::message, which would make a missing message
  // look like an empty one; a missing one is reported as a bad reply.
  const auto word = account::CloudStatusReply::message(reply.data);
  if (!word)
    return {true, transferFailure(account::httpFailureText(account::HttpFailure::BadReply))};
  if (*word == QLatin1String("success"))
    return {true, platform::Strings::get("TransferViewLanguage4"), true};
  if (*word == QLatin1String("Friend push token failure")) {
    QString offline = platform::Strings::get("TransferViewLanguage7");
    offline.replace(QStringLiteral("%@"), friendName);
    return {true, transferFailure(offline)};
  }
  // Any other word is shown as it came, without the heading that transferFailure puts above a
  // reason.
  return {true, *word, false};
}

QString minuteText(int64_t minutes) {
  return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes / 60),
                           static_cast<long long>(minutes % 60));
}

// An equal start and end also counts as running into the next day. For example, 1320 to 360 gives
// "22:00-06:00" followed by the marker in brackets.
QString windowText(int64_t start, int64_t end) {
  QString endText = minuteText(end);
  if (end <= start)
    endText +=
        QLatin1Char('(') + platform::Strings::get("ShareSettingViewLanguage8") + QLatin1Char(')');
  return minuteText(start) + QLatin1Char('-') + endText;
}

}  // namespace sharing

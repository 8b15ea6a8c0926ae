/*
 * Builds the account requests and hands them to the shared HTTP client, choosing path, verb and
 * body by whether the account is a phone number. Registration goes in steps: formError must pass,
 * registerRequest turns the model into a body and path, and registerAccount posts them. The reset
 * calls take plain text instead of a model and classify the account themselves. Nothing is kept
 * between calls; the caller's completion gets the outcome, and refusalText turns a refusal into
 * words.
 */
#include "account/registration_requests.h"

#include <QJsonDocument>

#include "account/cloud_reply.h"
#include "account/message_code.h"
#include "account/text_verification.h"
#include "platform/config.h"
#include "platform/strings.h"

namespace account {
namespace {

QString api(const char* path) { return CloudAPIBaseURL() + QLatin1String(path); }

QByteArray json(const QJsonObject& body) { return QJsonDocument(body).toJson(); }

}  // namespace

// Tries the config, then the string table, then a fixed name, and takes the first that is not
// empty.
QString RegistrationRequests::appName() {
  const QString configured = QString::fromStdString(platform::Config::get().text("appname"));
  if (!configured.isEmpty()) return configured;
  const QString display = platform::Strings::get("AppName");
  return display.isEmpty() ? QStringLiteral("Porchlight") : display;
}

// Goes by the start of the locale's name: "zh_TW" gives "zh", while "fr_FR" and the plain "C"
// locale give "en".
QString RegistrationRequests::language(const QLocale& locale) {
  return locale.name().startsWith(QLatin1String("zh")) ? QStringLiteral("zh")
                                                       : QStringLiteral("en");
}

// The paths are those of the registration itself; the verb tells them apart. A code is asked for
// with PUT (phone) or GET (e-mail), and registering uses POST. Any kind but Phone takes the e-mail
// route.
void RegistrationRequests::sendRegisterCode(AccountKind kind, const QString& account,
                                            HttpCompletionHandler completion) {
  auto& client = MyHttpManneger::shareManneger();
  if (kind == AccountKind::Phone) {
    client.putHttpsRequestWithUrl(api("/phone/register"), json({{"phone", account}}),
                                  std::move(completion));
    return;
  }
  client.getHttpRequestWithUrl(
      MyHttpManneger::urlWithQuery(api("/email/register"), {{QStringLiteral("email"), account}}),
      std::move(completion));
}

// The order decides which message the user sees when several things are wrong. The repeat is
// compared only once the password itself is acceptable, and a missing code is reported last.
std::optional<QString> RegistrationRequests::formError(const RegisterModel& model,
                                                       const QString& confirm) {
  if (model.accountType == AccountKind::Neither) return QStringLiteral("RegisterViewLanguage30");
  if (!TextVerification::isAvailabePassword(model.password))
    return QStringLiteral("RegisterViewLanguage27");
  if (model.password != confirm) return QStringLiteral("ForgetViewLanguage14");
  if (model.code.isEmpty()) return QStringLiteral("RegisterViewLanguage33");
  return std::nullopt;
}

// Call it only after formError has passed: every kind but Phone, Neither included, is built as an
// e-mail registration.
RegisterRequest RegistrationRequests::registerRequest(RegisterModel& model, const QLocale& locale) {
  RegisterRequest request;
  if (model.accountType == AccountKind::Phone) {
    model.phone = model.username;
    request.body.insert(QStringLiteral("phone"), model.phone);
    request.uri = QStringLiteral("/phone/register");
  } else {
    model.email = model.username;
    request.body.insert(QStringLiteral("email"), model.email);
    request.uri = QStringLiteral("/email/register");
  }
  request.body.insert(QStringLiteral("password"), model.password);
  request.body.insert(QStringLiteral("apikey"), model.apikey());
  request.body.insert(QStringLiteral("code"), model.code);
  request.body.insert(QStringLiteral("appname"), appName());
  request.body.insert(QStringLiteral("language"), language(locale));
  return request;
}

void RegistrationRequests::registerAccount(const RegisterRequest& request,
                                           HttpCompletionHandler completion) {
  MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      CloudAPIBaseURL() + request.uri, json(request.body), std::move(completion));
}

// Both kinds use PUT here; the path and the name of the account key differ.
void RegistrationRequests::sendResetCode(const QString& account, HttpCompletionHandler completion) {
  const bool phone = TextVerification::isAvailabeAccount(account) == AccountKind::Phone;
  const QString key = phone ? QStringLiteral("phone") : QStringLiteral("email");
  MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      api(phone ? "/phone/retrieve" : "/user/passwordcode/email"),
      json({{key, account}, {"appname", appName()}}), std::move(completion));
}

// The account is classified again, so it must be the text the code was sent to. A phone reset
// posts to the path its code came from; an e-mail reset puts to a path of its own.
void RegistrationRequests::resetPassword(const QString& account, const QString& password,
                                         const QString& code, HttpCompletionHandler completion) {
  auto& client = MyHttpManneger::shareManneger();
  if (TextVerification::isAvailabeAccount(account) == AccountKind::Phone) {
    client.postHttpsRequestWithUrl1(
        api("/phone/retrieve"),
        json({{"phone", account}, {"password", password}, {"code", code}, {"appname", appName()}}),
        std::move(completion));
    return;
  }
  client.putHttpsRequestWithUrl(
      api("/user/email/reset/password"),
      json({{"email", account}, {"password", password}, {"code", code}, {"appname", appName()}}),
      std::move(completion));
}

QString RegistrationRequests::refusalText(const std::optional<QByteArray>& data) {
  const auto word = CloudStatusReply::message(data);
  // Covers a reply with no message and one with an empty message, neither of which could be looked
  // up.
  if (!word || word->isEmpty()) return platform::Strings::get("RegisterFailed");
  return MessageCode::registerResponse(*word);
}

}  // namespace account

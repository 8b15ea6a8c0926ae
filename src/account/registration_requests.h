#pragma once

#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <optional>

#include "account/my_http_manneger.h"
#include "account/register_model.h"

namespace account {

// A registration ready to send: the body and the path it goes to.
struct RegisterRequest {
  QJsonObject body;
  QString uri;
};

// The cloud requests of the registration and forgotten-password screens, and the texts their
// replies give. None carries the session token; completions run on the request client's thread.
class RegistrationRequests {
 public:
  // "appname": the config's, else the app's display name, so no request goes without one.
  static QString appName();
  // "zh" for any Chinese locale, "en" for every other.
  static QString language(const QLocale& locale);

  static void sendRegisterCode(AccountKind kind, const QString& account,
                               HttpCompletionHandler completion);
  // The first form check that fails, as a string-table key; nothing when the form can be sent.
  static std::optional<QString> formError(const RegisterModel& model, const QString& confirm);
  // Sets the model's phone or e-mail from its user name and builds the body.
  static RegisterRequest registerRequest(RegisterModel& model, const QLocale& locale);
  static void registerAccount(const RegisterRequest& request, HttpCompletionHandler completion);

  // 2 (phone) sends the phone requests, any other kind the e-mail ones.
  static void sendResetCode(const QString& account, HttpCompletionHandler completion);
  static void resetPassword(const QString& account, const QString& password, const QString& code,
                            HttpCompletionHandler completion);

  // What the registration screen shows for a refused reply; a generic text when there is no
  // word to show.
  static QString refusalText(const std::optional<QByteArray>& data);
};

}  // namespace account

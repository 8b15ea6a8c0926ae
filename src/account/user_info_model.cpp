/*
 * Fills a user record from one JSON object and renders it as text. The id may come as a number or
 * as a numeric string; the four texts share one helper that tells a missing key from a value of
 * another type.
 */
#include "user_info_model.h"

#include <QJsonValue>

namespace account {
namespace {

void setText(QString& field, const QJsonObject& row, const char* key) {
  const QJsonValue value = row.value(QLatin1String(key));
  // A JSON null is neither undefined nor a string, so it leaves the old text in place.
  if (value.isUndefined())
    field = QString();
  else if (value.isString())
    field = value.toString();
}

}  // namespace

void UserInfoModel::setValuesWithDictionary(const QJsonObject& row) {
  const QJsonValue id = row.value(QLatin1String("id"));
  if (id.isUndefined()) {
    user_id = 0;
  } else if (id.isDouble()) {
    // Qt keeps integers exactly; a fraction or a number beyond 64 bits names no account.
    user_id = id.toInteger(0);
  } else if (id.isString()) {
    bool ok = false;
    // " 42 " gives 42; "42a" or a number beyond 64 bits gives 0.
    const qlonglong value = id.toString().trimmed().toLongLong(&ok);
    user_id = ok ? value : 0;
  }
  setText(username, row, "username");
  setText(realm, row, "realm");
  setText(email, row, "email");
  setText(phone, row, "phone");
}

QString UserInfoModel::description() const {
  return QStringLiteral("\nuser_id %1\nusername %2\nrealm %3\nemail %4\nphone %5\n")
      .arg(QString::number(user_id), username, realm, email, phone);
}

}  // namespace account

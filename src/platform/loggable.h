#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// What may go into the log of what the app holds: never a secret. A field holds one when its
// name says password, token, key, code or secret (a session's token, a device's access token,
// a lock key's password, a share code); its value is then logged as "***".

bool isSecretField(QStringView name);
// A field's value as it may be logged.
QString loggableValue(QStringView field, const QString& value);
// A body (a cloud reply or request, a stored record): JSON with every secret field masked, at
// any depth; anything else only as its length.
QByteArray loggableBody(const QByteArray& body);

}  // namespace platform

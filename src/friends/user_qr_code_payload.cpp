/*
 * Nests name and id in JSON and encodes its UTF-8 bytes as Base64, which is plain ASCII. Only a
 * null name yields nothing.
 */
#include "user_qr_code_payload.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace friends {

std::optional<QString> UserQRCodePayload::encode(const QString& username, int64_t userId) {
  if (username.isNull()) return std::nullopt;
  const QJsonObject user{{"a", username}, {"i", qint64(userId)}};
  const QJsonObject code{{"1", kUserCode}, {"2", user}};
  return QString::fromLatin1(QJsonDocument(code).toJson(QJsonDocument::Indented).toBase64());
}

}  // namespace friends

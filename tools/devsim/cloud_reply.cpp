/*
 * Builds one-word JSON answers and reads text fields from request bodies, leaving the escaping of
 * the word to Qt's JSON writer.
 */
#include "cloud_reply.h"

#include <QJsonDocument>

namespace devsim {

HttpResponse messageReply(const std::string& word) {
  const QJsonObject reply{{"message", QString::fromStdString(word)}};
  return HttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
}

std::string textField(const QJsonObject& body, const char* key) {
  return body.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace devsim

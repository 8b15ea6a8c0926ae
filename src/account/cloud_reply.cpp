/*
 * Tells the cloud's two kinds of reply apart by MIME type alone, looking at neither the status
 * code nor the body, and draws the message from a status body.
 */
#include "cloud_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace account {

bool CloudStatusReply::is(const std::optional<HttpUrlResponse>& response) {
  return response && response->mimeType == QLatin1String("application/json");
}

std::optional<QString> CloudStatusReply::message(const std::optional<QByteArray>& data) {
  if (!data) return std::nullopt;
  // A broken body or an array gives an empty object here, so it ends at the same check as
  // {"message": 5}: no text, no message.
  const QJsonValue message =
      QJsonDocument::fromJson(*data).object().value(QLatin1String("message"));
  if (!message.isString()) return std::nullopt;
  return message.toString();
}

bool CloudListReply::is(const std::optional<HttpUrlResponse>& response) {
  return response && response->mimeType == QLatin1String("text/html");
}

}  // namespace account

/*
 * Extracts the array from a list reply; nullopt means the reply was unusable, while an empty array
 * is a valid list with no entries.
 */
#include "sharing/screen_reply.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sharing {

std::optional<QJsonArray> listArray(const account::CloudReply& reply) {
  if (reply.error || !account::CloudListReply::is(reply.response) || !reply.data) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(*reply.data);
  // Malformed JSON yields a null document, which fails this test too.
  if (!doc.isArray()) return {};
  return doc.array();
}

}  // namespace sharing

/*
 * Turns outside text into one path segment by encoding its UTF-8 bytes: "a/b" gives "a%2Fb".
 */
#include "account/path_segment.h"

#include <QByteArray>

namespace account {

std::optional<QString> pathSegment(const QString& text) {
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
    return std::nullopt;
  return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

}  // namespace account

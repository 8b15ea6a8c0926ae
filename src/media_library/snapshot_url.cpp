/*
 * Decodes the event's img text into a URL through a chain of checks, each returning nothing when
 * it fails.
 */
#include "snapshot_url.h"

#include <QJsonValue>

#include "account/my_http_manneger.h"

namespace media_library {

std::optional<QUrl> snapshotUrl(const events::DeviceEventModel& model) {
  if (model.img.isEmpty() || model.type == devices::DeviceEventType::DoorLock) return std::nullopt;
  const auto text = account::MyHttpManneger::base64DeoderWithString(QJsonValue(model.img));
  if (!text) return std::nullopt;
  const QUrl url(*text);
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return std::nullopt;
  return url;
}

}  // namespace media_library

#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

namespace onboarding {

// One Wi-Fi network: as the camera reports it in its scan list, and as the credentials the
// camera is given. The list and the chosen network share their records.
class ZbWifiInfoModel {
 public:
  ZbWifiInfoModel() = default;
  // Keys named like the properties set them; any other key is logged and ignored.
  explicit ZbWifiInfoModel(const QVariantMap& dictionary);

  // "sec_type" and "rssi" always; "ssid" and "password" only when set.
  QVariantMap dictionaryFromSelf() const;

  std::optional<QString> ssid;
  std::optional<QString> password;
  uint8_t sec_type = 0;
  int64_t rssi = 0;
};

using ZbWifiInfoModelPtr = std::shared_ptr<ZbWifiInfoModel>;

}  // namespace onboarding

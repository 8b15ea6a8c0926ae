/*
 * Converts a Wi-Fi network record to and from a keyed map, so that what one direction writes the
 * other can read back. An unset name or password stays absent both ways, while the two numbers
 * fall back to 0.
 */
#include "onboarding/zb_wifi_info_model.h"

#include "platform/dlog.h"
#include "platform/loggable.h"

namespace onboarding {

ZbWifiInfoModel::ZbWifiInfoModel(const QVariantMap& dictionary) {
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (it.key() == "ssid") {
      ssid = it.value().toString();
    } else if (it.key() == "password") {
      password = it.value().toString();
    } else if (it.key() == "sec_type") {
      // A value that does not convert to a number gives 0, the same as a missing key.
      sec_type = uint8_t(it.value().toULongLong());
    } else if (it.key() == "rssi") {
      rssi = it.value().toLongLong();
    } else {
      DLOG("undefined key:%s value:%s", qPrintable(it.key()),
           qPrintable(platform::loggableValue(it.key(), it.value().toString())));
    }
  }
}

QVariantMap ZbWifiInfoModel::dictionaryFromSelf() const {
  QVariantMap out;
  // A set but empty string is still written.
  if (ssid) out["ssid"] = *ssid;
  if (password) out["password"] = *password;
  out["sec_type"] = uint(sec_type);
  out["rssi"] = qlonglong(rssi);
  return out;
}

}  // namespace onboarding

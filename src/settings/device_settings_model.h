#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {
class UserDefaults;
}

namespace settings {

// The texts the settings list shows for one device, kept from visit to visit in the user
// defaults under the bare device uid.
class DeviceSettingsModel {
 public:
  QString uuid;
  QString recSettings;
  QString firmwareVersion;
  QString timezone;

  DeviceSettingsModel() = default;
  explicit DeviceSettingsModel(const QVariantMap& dictionary);

  static void saveModelToUserdefault(const DeviceSettingsModel& model);
  static DeviceSettingsModel modelFromUserdefault(const QString& uid);
  // The same against a given store (tests, the screens tool).
  static void saveModelToUserdefault(const DeviceSettingsModel& model,
                                     platform::UserDefaults& defaults);
  static DeviceSettingsModel modelFromUserdefault(const QString& uid,
                                                  platform::UserDefaults& defaults);

  // An entry per property that holds a value.
  QVariantMap getDictionaryFromSelf() const;
};

}  // namespace settings

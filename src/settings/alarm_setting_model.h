#pragma once

#include <QString>
#include <memory>

#include "devices/pok_model.h"
#include "settings/settings_payloads.h"

namespace settings {

// The alarm settings carried between the settings list and the alarm screen.
class AlarmSettingModel : public devices::PokModel {
 public:
  int motion = 0;
  int voice = 0;
  qint64 startTime = 0;  // minutes after midnight
  qint64 endTime = 0;    // minutes after midnight
  int delay = 0;

  static std::shared_ptr<AlarmSettingModel> fromSetting(const AlarmSetting_t& s);
  AlarmSetting_t toSetting() const;
  QString description() const;

 protected:
  bool setValueForKey(const QString& key, const QJsonValue& value) override;
  void setValueForUndefinedKey(const QString& key, const QJsonValue& value) override;
};

using AlarmSettingModelPtr = std::shared_ptr<AlarmSettingModel>;

}  // namespace settings

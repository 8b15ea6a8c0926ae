/*
 * Holds one set of alarm settings as plain fields that screens can share and change. fromSetting
 * fills a new shared model from the payload struct and toSetting builds the struct again from the
 * same five fields.
 */
#include "settings/alarm_setting_model.h"

#include <QJsonValue>

#include "platform/dlog.h"

namespace settings {

std::shared_ptr<AlarmSettingModel> AlarmSettingModel::fromSetting(const AlarmSetting_t& s) {
  auto m = std::make_shared<AlarmSettingModel>();
  m->motion = s.motion;
  m->voice = s.voice;
  m->startTime = s.startTime;
  m->endTime = s.endTime;
  m->delay = s.delay;
  return m;
}

AlarmSetting_t AlarmSettingModel::toSetting() const {
  return {
      .motion = motion, .voice = voice, .startTime = startTime, .endTime = endTime, .delay = delay};
}

QString AlarmSettingModel::description() const {
  return QString("self.startTime %1\nself.endTime %2\nself.delay %3")
      .arg(startTime)
      .arg(endTime)
      .arg(delay);
}

// Returns false only when the key names no field. QJsonValue's conversions give 0 for a value of
// another type, so "delay" with a text value sets delay to 0 and still returns true.
bool AlarmSettingModel::setValueForKey(const QString& key, const QJsonValue& value) {
  if (key == "motion")
    motion = value.toInt();
  else if (key == "voice")
    voice = value.toInt();
  else if (key == "startTime")
    startTime = value.toInteger();
  else if (key == "endTime")
    endTime = value.toInteger();
  else if (key == "delay")
    delay = value.toInt();
  else
    return false;
  return true;
}

void AlarmSettingModel::setValueForUndefinedKey(const QString& key, const QJsonValue&) {
  DLOG("undefined key %s", qUtf8Printable(key));
}

}  // namespace settings

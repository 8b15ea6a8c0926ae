#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>

#include "devices/pok_model.h"

namespace sharing {

// One share row as the cloud lists it: a member of a group, with the group's device,
// permission words ("," between them) and daily window. A member missing from the row, or
// null, leaves its field empty or 0.
class ShareDeviceInfoModel : public devices::PokModel {
 public:
  QString group_name;
  QString duid;
  QString friendname;
  QString per;
  QString realm;
  QString suid;  // decimal text, also when the cloud sends a number
  int64_t starttime = 0;
  int64_t endtime = 0;

  static ShareDeviceInfoModel initWithDictionary(const QJsonObject& row);

 protected:
  bool setValueForKey(const QString& key, const QJsonValue& value) override;
  void setValueForUndefinedKey(const QString& key, const QJsonValue& value) override;
};

}  // namespace sharing

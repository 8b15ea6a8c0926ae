#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "devices/pok_model.h"

namespace sharing {

// One share group as the owner's screens build and send it: the device, the members' user ids,
// the permission words and the daily window in minutes since midnight. The settings screen and
// its two editors hold the same record.
class ShareSetModel : public devices::PokModel {
 public:
  int64_t starttime = 0;
  int64_t endtime = 0;
  int64_t dev_id = 0;  // "id" of a record read from the cloud
  QStringList friUidArr;
  QStringList perArr;
  QString duid;
  QString suid;
  QString group_name;

  static ShareSetModel initWithDictionary(const QJsonObject& row);

  // A member with the same integer value ("0012" is "12"; texts without leading digits are 0).
  bool checkSuidIsExistWithFri_uid(const QString& friUid) const;
  // A word equal to `per`, case included.
  bool checkPerIsExistWithPer(const QString& per) const;
  QString description() const;

  // The integer a user id text starts with: blanks skipped, an optional sign, the digits up to
  // the first other character; 0 without digits.
  static int64_t leadingInteger(const QString& text);

 protected:
  bool setValueForKey(const QString& key, const QJsonValue& value) override;
  void setValueForUndefinedKey(const QString& key, const QJsonValue& value) override;
};

}  // namespace sharing

#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>

#include "pok_model.h"

namespace devices {

// Another user as the friend and sharing lists return them; the flags say which list.
class FriInfoModel : public PokModel {
 public:
  QString friUserName;
  QString friRealName;
  QString friUID;
  QString friMail;
  QString friPhone;
  QString group_name;
  int64_t fri_id = 0;
  bool isFriend = false;
  bool isSelected = false;
  bool isReqAdd = false;

  static FriInfoModel initWithDictionary(const QJsonObject& row);

  QString description() const;

 protected:
  bool setValueForKey(const QString& key, const QJsonValue& value) override;
  void setValueForUndefinedKey(const QString& key, const QJsonValue& value) override;
};

}  // namespace devices

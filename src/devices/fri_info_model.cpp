/*
 * Fills a friend record from one JSON row. PokModel offers each member first to setValueForKey,
 * which knows the fields by their own names, and then to setValueForUndefinedKey, which maps other
 * names such as "realm" or "suid" to the same fields. Members known to neither are dropped.
 */
#include "fri_info_model.h"

#include "json_values.h"

namespace devices {

FriInfoModel FriInfoModel::initWithDictionary(const QJsonObject& row) {
  FriInfoModel model;
  model.setValuesForKeysWithDictionary(row);
  return model;
}

// The flags accept only a JSON true; a number or a text leaves them false.
bool FriInfoModel::setValueForKey(const QString& key, const QJsonValue& value) {
  if (key == "friUserName")
    friUserName = jsonText(value);
  else if (key == "friRealName")
    friRealName = jsonText(value);
  else if (key == "friUID")
    friUID = jsonText(value);
  else if (key == "friMail")
    friMail = jsonText(value);
  else if (key == "friPhone")
    friPhone = jsonText(value);
  else if (key == "group_name")
    group_name = jsonText(value);
  else if (key == "fri_id")
    fri_id = jsonInteger(value);
  else if (key == "isFriend")
    isFriend = value.toBool();
  else if (key == "isSelected")
    isSelected = value.toBool();
  else if (key == "isReqAdd")
    isReqAdd = value.toBool();
  else
    return false;
  return true;
}

// QJsonObject iterates in key order, so in a row with both "fri_id" and "id" the latter comes
// later and wins.
void FriInfoModel::setValueForUndefinedKey(const QString& key, const QJsonValue& value) {
  if (key == "friendname")
    friUserName = jsonText(value);
  else if (key == "realm")
    friRealName = jsonText(value);
  else if (key == "suid")
    friUID = jsonText(value);
  else if (key == "mail")
    friMail = jsonText(value);
  else if (key == "phone")
    friPhone = jsonText(value);
  else if (key == "id")
    fri_id = jsonInteger(value);
}

QString FriInfoModel::description() const {
  // The multi-argument arg() substitutes in one pass, so a name containing "%3" is printed as it
  // is.
  return QStringLiteral(
             "\n friUserName %1\nfriRealName %2\nfri_id %3\nfriUID %4\nfriMail %5\nfriPhone %6\n")
      .arg(friUserName, friRealName, QString::number(fri_id), friUID, friMail, friPhone);
}

}  // namespace devices

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace devices {

// The base of records filled from a cloud JSON object by member name.
class PokModel {
 public:
  virtual ~PokModel() = default;

  // Offers every member to the record: a member naming a field sets it, the others go to
  // setValueForUndefinedKey.
  void setValuesForKeysWithDictionary(const QJsonObject& dictionary);

 protected:
  // Sets the field named `key`; false when the record has no such field.
  virtual bool setValueForKey(const QString& key, const QJsonValue& value) = 0;
  // Members that name no field; records filled from cloud rows translate theirs here.
  virtual void setValueForUndefinedKey(const QString& key, const QJsonValue& value) = 0;
};

}  // namespace devices

/*
 * Turns one JSON object of the cloud's share list into a typed row. initWithDictionary starts from
 * an empty model and lets the base class walk the object; setValueForKey stores the keys it knows
 * and reports by its result whether it took one.
 */
#include "sharing/share_device_info_model.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "devices/json_values.h"
#include "platform/dlog.h"
#include "platform/loggable.h"

namespace sharing {

ShareDeviceInfoModel ShareDeviceInfoModel::initWithDictionary(const QJsonObject& row) {
  ShareDeviceInfoModel model;
  model.setValuesForKeysWithDictionary(row);
  return model;
}

bool ShareDeviceInfoModel::setValueForKey(const QString& key, const QJsonValue& value) {
  // Keys are compared exactly, case included; a new field needs a branch here as well as a member.
  if (key == "group_name")
    group_name = devices::jsonText(value);
  else if (key == "duid")
    duid = devices::jsonText(value);
  else if (key == "friendname")
    friendname = devices::jsonText(value);
  else if (key == "per")
    per = devices::jsonText(value);
  else if (key == "realm")
    realm = devices::jsonText(value);
  else if (key == "suid")
    suid = devices::jsonText(value);
  else if (key == "starttime")
    starttime = devices::jsonInteger(value);
  else if (key == "endtime")
    endtime = devices::jsonInteger(value);
  else
    return false;
  return true;
}

void ShareDeviceInfoModel::setValueForUndefinedKey(const QString& key, const QJsonValue& value) {
  // QJsonDocument takes only an array or object at the top, so other kinds of value are wrapped in
  // an array: true is logged as [true].
  const QString text = value.isString() || value.isDouble()
                           ? devices::jsonText(value)
                           : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // The value passes through loggableValue together with its key before it reaches the log.
  DLOG("%s = %s", qUtf8Printable(key), qUtf8Printable(platform::loggableValue(key, text)));
}

}  // namespace sharing

/*
 * Fills a share group from JSON and answers questions about its members and rights. Reading goes
 * key by key: setValueForKey takes the names of the fields, and setValueForUndefinedKey picks up
 * "id". Members are compared as integers through leadingInteger, permission words as exact text.
 */
#include "sharing/share_set_model.h"

#include <QJsonArray>
#include <limits>

#include "devices/json_values.h"

namespace sharing {

ShareSetModel ShareSetModel::initWithDictionary(const QJsonObject& row) {
  ShareSetModel model;
  model.setValuesForKeysWithDictionary(row);
  return model;
}

int64_t ShareSetModel::leadingInteger(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  // The index moves past either sign, and only a minus makes the result negative.
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
    negative = text[i++] == QLatin1Char('-');
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    const int digit = text[i].unicode() - '0';
    // Saturates, as a C library read of a too-long number does.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

bool ShareSetModel::checkSuidIsExistWithFri_uid(const QString& friUid) const {
  const int64_t wanted = leadingInteger(friUid);
  for (const QString& member : friUidArr)
    if (leadingInteger(member) == wanted) return true;
  return false;
}

bool ShareSetModel::checkPerIsExistWithPer(const QString& per) const {
  return perArr.contains(per, Qt::CaseSensitive);
}

QString ShareSetModel::description() const {
  // All values go into one arg call, which replaces the markers in a single pass, so a "%1" inside
  // duid is left alone.
  return QStringLiteral("\ndev_id = %1\nduid = %2\nstarttime = %3\nendtime = %4\nfriUidArr = %5\n")
      .arg(QString::number(dev_id), duid, QString::number(starttime), QString::number(endtime),
           QLatin1Char('(') + friUidArr.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

bool ShareSetModel::setValueForKey(const QString& key, const QJsonValue& value) {
  // A value that is not an array reads as an empty one, so it clears the list.
  auto texts = [](const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& item : v.toArray()) out << devices::jsonText(item);
    return out;
  };
  if (key == "starttime")
    starttime = devices::jsonInteger(value);
  else if (key == "endtime")
    endtime = devices::jsonInteger(value);
  else if (key == "dev_id")
    dev_id = devices::jsonInteger(value);
  else if (key == "friUidArr")
    friUidArr = texts(value);
  else if (key == "perArr")
    perArr = texts(value);
  else if (key == "duid")
    duid = devices::jsonText(value);
  else if (key == "suid")
    suid = devices::jsonText(value);
  else if (key == "group_name")
    group_name = devices::jsonText(value);
  else
    return false;
  return true;
}

void ShareSetModel::setValueForUndefinedKey(const QString& key, const QJsonValue& value) {
  // Writes the same field as "dev_id" does, so if a record holds both, the one handled last wins.
  if (key == "id") dev_id = devices::jsonInteger(value);
}

}  // namespace sharing

#include "events/device_alarm_model.h"

namespace events {

QString DeviceAlarmModel::description() const {
  // One pass: a "%1" in a peer's text is not a place for the next argument.
  return QStringLiteral("img:%1\n, name:%2\n, time:%3\n, type:%4\n, url:%5\n, uuid:%6\n")
      .arg(img, name, time, QString::number(type), url, uuid);
}

}  // namespace events

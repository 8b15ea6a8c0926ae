#pragma once

#include <QString>

#include "device_model.h"

namespace devices {

// A device record with what a share sheet adds: a video link to show as a QR code.
class DeviceDetailsModel : public DeviceModel {
 public:
  bool is_push = false;
  QString url;

  QString description() const {
    return QStringLiteral("img:%1\n is_push:%2\n name:%3\n url:%4\n uuid:%5\n")
        .arg(img, QString::number(is_push), name, url, uuid);
  }
};

}  // namespace devices

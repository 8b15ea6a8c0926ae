#pragma once

#include <QString>
#include <cstdint>

#include "devices/device_model.h"

namespace events {

// An alarm of a device: the device's record with the alarm's kind, its picture or clip address
// and its time as the cloud wrote it.
class DeviceAlarmModel : public devices::DeviceModel {
 public:
  int32_t type = 0;
  QString url;
  QString time;

  QString description() const override;
};

}  // namespace events

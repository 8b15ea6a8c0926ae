#pragma once

#include "devices/device_list_entries.h"

namespace settings {

// Opens a device's settings from the device list, which hears of a deleted or left device.
class SettingsScreenEntry : public devices::SettingsEntry {
 public:
  void pushSettings(ui::NavigationController* navigation,
                    const devices::DeviceModelPtr& model) override;
};

}  // namespace settings

#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "device_model.h"

namespace devices {

class DeviceListViewModel {
 public:
  // Asks the cloud for the device's access token and stores it in the record. The completion
  // runs once on the main queue with the token, or a null text when there is none.
  static void getDeviceAccessTokenWithDeviceModel(
      const DeviceModelPtr& model, std::function<void(const QString& token)> completion = {});
};

// The signed-in user's token, or nothing when signed out.
std::optional<QString> userToken();

}  // namespace devices

// The cloud's answers to the online check and to adding a device.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "onboarding/add_device_request.h"
#include "onboarding/second_ap_config_view_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)onboarding::SecondApConfigViewController::isOnline(body, 1700000000);
  (void)onboarding::AddDeviceAnswer::read(body, std::nullopt);
  return 0;
}

#include "platform/ble_central.h"

#include "platform/ble_central_bluez.h"
#include "platform/ble_central_sim.h"
#include "platform/config.h"

namespace platform {

std::unique_ptr<BleCentral> BleCentral::create() {
  const ConfigValues config = Config::get();
  if (config.text("ble.backend", "sim") == "bluez") return std::make_unique<BluezBleCentral>();
  const QString radio = QString::fromStdString(config.text("ble.radio", "127.0.0.1:15290"));
  return std::make_unique<SimBleCentral>(radio.section(':', 0, 0),
                                         quint16(radio.section(':', 1, 1).toUInt()));
}

}  // namespace platform

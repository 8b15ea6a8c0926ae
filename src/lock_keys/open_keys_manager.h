#pragma once

#include <memory>

namespace devices {
class DeviceModel;
}
namespace ui {
class NavigationController;
}

namespace lock_keys {

class KeysManagerController;

// The lock-key entry of a lock's settings: pushes the key list of `device` on `nav`. The relay
// session to the lock must already be connected; the screen never connects by itself.
std::shared_ptr<KeysManagerController> openKeysManager(
    ui::NavigationController& nav, std::shared_ptr<devices::DeviceModel> device);

}  // namespace lock_keys

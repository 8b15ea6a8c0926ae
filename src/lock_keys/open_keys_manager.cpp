/*
 * Creates the key list screen and sets its device before the push, so the screen already has it
 * when the navigation controller takes over.
 */
#include "open_keys_manager.h"

#include "lock_keys/keys_manager_controller.h"
#include "platform/ui/navigation_controller.h"

namespace lock_keys {

std::shared_ptr<KeysManagerController> openKeysManager(
    ui::NavigationController& nav, std::shared_ptr<devices::DeviceModel> device) {
  auto screen = std::make_shared<KeysManagerController>();
  screen->setDevModel(std::move(device));
  nav.pushViewController(screen, true);
  return screen;
}

}  // namespace lock_keys

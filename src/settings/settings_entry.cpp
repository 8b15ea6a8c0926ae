/*
 * Builds the settings screen for one device, hands it the model and ties its deletion report to
 * the device list, all before the push.
 */
#include "settings/settings_entry.h"

#include "devices/view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "settings/set_view_controller.h"

namespace settings {

void SettingsScreenEntry::pushSettings(ui::NavigationController* navigation,
                                       const devices::DeviceModelPtr& model) {
  if (!navigation) return;
  auto screen = std::make_shared<SetViewController>();
  screen->setDeviceModel(model);
  std::weak_ptr<ui::ViewController> list;
  for (const auto& s : navigation->viewControllers())
    if (dynamic_cast<devices::ViewController*>(s.get())) list = s;
  // The list is held weakly: the settings screen does not keep it alive, and a report that comes
  // after the list is gone is dropped.
  screen->setDelegate([list](const QString& uid) {
    if (auto s = list.lock())
      static_cast<devices::ViewController&>(*s).deleteDeviceSuccessWithUid(uid);
  });
  navigation->pushViewController(screen, true);
}

}  // namespace settings

/*
 * Each call creates a separate screen, so repeated calls stack new ones, and the caller shares
 * ownership of the one returned.
 */
#include "sharing/open_share_groups.h"

#include "platform/ui/navigation_controller.h"
#include "sharing/share_group_manager_view_controller.h"

namespace sharing {

std::shared_ptr<ShareGroupManagerViewController> openShareGroupManager(
    ui::NavigationController& nav) {
  auto screen = std::make_shared<ShareGroupManagerViewController>();
  nav.pushViewController(screen, true);
  return screen;
}

}  // namespace sharing

/*
 * Builds the share-group manager screen and hands it back as a plain view controller.
 */
#include "profile/share_groups_entry.h"

#include "sharing/share_group_manager_view_controller.h"

namespace profile {

std::shared_ptr<ui::ViewController> makeShareGroupManagerViewController() {
  return std::make_shared<sharing::ShareGroupManagerViewController>();
}

}  // namespace profile

#include "profile/share_groups_entry.h"

#include "platform/dlog.h"

namespace profile {

std::shared_ptr<ui::ViewController> makeShareGroupManagerViewController() {
  static bool told = false;
  if (!told) DLOG("the share groups are not part of this build");
  told = true;
  return nullptr;
}

}  // namespace profile

#pragma once

#include <memory>

namespace ui {
class NavigationController;
}

namespace sharing {

class ShareGroupManagerViewController;

// The Me tab's share-groups entry: pushes a new group list on `nav`.
std::shared_ptr<ShareGroupManagerViewController> openShareGroupManager(
    ui::NavigationController& nav);

}  // namespace sharing

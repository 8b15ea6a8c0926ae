#pragma once

#include <memory>

namespace ui {
class ViewController;
}

namespace profile {

// The list of the user's share groups that the Me menu's share row pushes.
std::shared_ptr<ui::ViewController> makeShareGroupManagerViewController();

}  // namespace profile

/*
 * Pushes a new SelectDeviceViewController onto the navigation controller it is given, and does
 * nothing when that is null.
 */
#include "onboarding/onboarding_entry.h"

#include "onboarding/select_device_view_controller.h"
#include "platform/ui/navigation_controller.h"

namespace onboarding {

void OnboardingEntry::pushSelectDevice(ui::NavigationController* navigation) {
  if (navigation)
    navigation->pushViewController(std::make_shared<SelectDeviceViewController>(), true);
}

}  // namespace onboarding

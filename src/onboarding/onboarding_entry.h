#pragma once

#include "devices/device_list_entries.h"

namespace onboarding {

// The device list's add button: the choice of the device kind.
class OnboardingEntry : public devices::OnboardingEntry {
 public:
  void pushSelectDevice(ui::NavigationController* navigation) override;
};

}  // namespace onboarding

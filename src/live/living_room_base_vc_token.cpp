// The device access token of the session.
#include "live/device_access_token_request.h"
#include "live/living_room_base_vc.h"

namespace live {

// The check holds only a weak reference, so it does not keep the screen alive; it answers false
// once the screen is gone or about to disappear.
void LivingRoomBaseVC::getDeviceAccessToken(const devices::DeviceModelPtr& model,
                                            TokenCompletion completion) {
  std::weak_ptr<LivingRoomBaseVC> weak = self();
  live::getDeviceAccessToken(
      model,
      [weak] {
        const auto controller = weak.lock();
        return controller && !controller->isWillDisAppear_;
      },
      std::move(completion));
}

}  // namespace live

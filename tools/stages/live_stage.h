#pragma once

#include <memory>

#include "devices/device_model.h"
#include "live/living_room_base_vc.h"
#include "platform/ui/navigation_controller.h"
#include "world.h"

namespace live::testing {

// The stage the live session's tests and benchmarks play on: the simulated world in process,
// the demo user signed in, one window with a navigation stack to push the live screen on.

// The doorbell the demo user owns in the simulated world.
inline constexpr const char* kDoorbell = "PLLANDEV000000000001";

// Started at the first call and kept for the run.
devsim::World& liveWorld();
// Engines of their own on `world`'s relay and rendezvous servers: one for each case.
std::shared_ptr<LiveEngines> liveEngines(devsim::World& world = liveWorld());
// Gives the process the demo user's cloud session in `world`.
void signInDemoUser(devsim::World& world = liveWorld());
// One window for the whole run, as the app has: the picture view keeps its GL context.
ui::NavigationController& liveNavigation();
devices::DeviceModelPtr doorbellModel();
// Runs the main loop until the screen's live session is over: loops ended, P2P closed, the
// phase of its engines idle or ended. A P2P connect left behind runs out on its queue first.
bool waitUntilLiveIdle(LivingRoomBaseVC& screen, int timeoutMs = 30000);

}  // namespace live::testing

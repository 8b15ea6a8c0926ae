#pragma once

#include "cloud_friends.h"
#include "stages/signed_in_stage.h"

namespace friends::testing {

using platform::testing::waitUntil;

// A phone-sized window against a simulated cloud, signed in as the demo user.
class FriendsStage : public devices::testing::SignedInStage {
 protected:
  devsim::CloudFriends& cloudFriends() { return world->friends(); }
};

}  // namespace friends::testing

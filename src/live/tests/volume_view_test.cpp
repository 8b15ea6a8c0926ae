#include "live/volume_view.h"

#include <gtest/gtest.h>

#include "platform/testing/quiet_sound_server.h"

namespace live {
namespace {

// Runs against the sound server of the test environment (a null sink as default output): the
// one no other test plays on while this one sets levels.
TEST(VolumeView, SetVolumeIsTheSystemVolumeReadBack) {
  platform::testing::QuietSoundServer server;
  for (const float v : {1.0f, 0.5f, 0.3f, 0.97f}) {
    SCOPED_TRACE(v);
    VolumeView::setSysVolumWith(v);
    EXPECT_NEAR(VolumeView::getVolume(), v, 1.0f / 65536);
  }
}

}  // namespace
}  // namespace live

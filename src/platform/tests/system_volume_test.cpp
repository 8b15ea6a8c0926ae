#include "platform/system_volume.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/testing/quiet_sound_server.h"

using platform::SystemVolume;

// One step of the server's volume scale: what a level can be off by after a round trip.
constexpr float kStep = 1.0f / 65536;

// The level is the server's own: it is set where no other test plays or sets one, and left as
// it was found.
class SystemVolumeLevel : public ::testing::Test {
 protected:
  void SetUp() override { found_ = SystemVolume::volume(); }
  void TearDown() override {
    if (found_) SystemVolume::setVolume(*found_);
  }

 private:
  platform::testing::QuietSoundServer server_;
  std::optional<float> found_;
};

TEST_F(SystemVolumeLevel, SetLevelsReadBackOnTheDefaultOutput) {
  struct Case {
    float set;
    float read;
  };
  const Case cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f},  {0.3f, 0.3f},  {0.0f, 0.0f},
                        {1.7f, 1.0f}, {-0.2f, 0.0f}, {0.97f, 0.97f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(SystemVolume::setVolume(c.set));
    const auto read = SystemVolume::volume();
    ASSERT_TRUE(read.has_value());
    EXPECT_NEAR(*read, c.read, kStep);
  }
}

TEST_F(SystemVolumeLevel, NotANumberLeavesTheLevel) {
  ASSERT_TRUE(SystemVolume::setVolume(0.4f));
  EXPECT_FALSE(SystemVolume::setVolume(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_NEAR(SystemVolume::volume().value_or(-1), 0.4f, kStep);
}

TEST(SystemVolume, WithoutASoundServerNothingIsReadOrSet) {
  const QByteArray server = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:/nonexistent/porchlight/native");
  const auto read = SystemVolume::volume();
  const bool set = SystemVolume::setVolume(0.5f);
  if (server.isNull()) {
    qunsetenv("PULSE_SERVER");
  } else {
    qputenv("PULSE_SERVER", server);
  }
  EXPECT_FALSE(read.has_value());
  EXPECT_FALSE(set);
}

#include "media/pulse_voice_streams.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "media/tests/silent_sound_server.h"
#include "platform/testing/own_sound_server.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using testing::ServerAddress;
using testing::SilentServer;
using State = PulseVoiceStreams::State;

constexpr int kBufferBytes = 1600;

// Opening returns at once, whatever stands at the address, and settles by itself: on streams
// that work, or given up on. Nothing waits on the server: the loop here reads the state on the
// test's own time.
TEST(PulseVoiceStreams, OpenSettlesOnAServerThatRunsAndGivesUpOnNoneAndOnOneThatNeverAnswers) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::testing::OwnSoundServer running;
  ASSERT_TRUE(running.start()) << running.log().toStdString();
  SilentServer silent(dir.filePath("silent"));
  ASSERT_TRUE(silent.listening());
  const struct {
    const char* name;
    QString address;
    State settles;
  } cases[] = {
      {"nothing at the address", "unix:" + dir.filePath("none"), State::Failed},
      {"a server that never answers", "unix:" + dir.filePath("silent"), State::Failed},
      {"a server that runs", running.address(), State::Ready},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerAddress address(c.address);
    const auto streams = PulseVoiceStreams::open(kBufferBytes);
    if (!streams) {
      EXPECT_EQ(c.settles, State::Failed) << "no connection could begin";
      continue;
    }
    State state = State::Connecting;
    ASSERT_TRUE(platform::testing::waitOffMain([&] {
      state = streams->state();
      return state != State::Connecting;
    }));
    EXPECT_EQ(state, c.settles);
  }
}

// A server that takes the connection and never answers: opening returns while the connection
// still waits there, and the streams are given up on once their time to be ready has passed.
TEST(PulseVoiceStreams, OpeningReturnsWhileASilentServerHoldsTheConnection) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SilentServer silent(dir.filePath("silent"));
  ASSERT_TRUE(silent.listening());
  ServerAddress address("unix:" + dir.filePath("silent"));
  const auto streams = PulseVoiceStreams::open(kBufferBytes);
  EXPECT_TRUE(silent.oldestConnectionStillOpen()) << "opening waited on the server";
  ASSERT_NE(streams, nullptr);
  EXPECT_NE(streams->state(), State::Ready);
  EXPECT_TRUE(platform::testing::waitOffMain([&] { return streams->state() == State::Failed; }));
}

}  // namespace
}  // namespace media

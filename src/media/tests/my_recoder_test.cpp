#include "media/my_recoder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "media/tests/audio_test_support.h"
#include "media/tests/echo_measurement.h"
#include "media/tests/silent_sound_server.h"
#include "platform/testing/own_sound_server.h"
#include "platform/testing/quiet_sound_server.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

class Talker : public MyRecoderDelegate {
 public:
  explicit Talker(bool plays) : plays_(plays) {}
  void recordAudioData(const char* data, int len) override {
    std::lock_guard lock(mutex);
    captures.emplace_back(data, data + len);
  }
  bool hasPlayBackAudioData() const override { return plays_; }
  size_t captured() {
    std::lock_guard lock(mutex);
    return captures.size();
  }
  std::mutex mutex;
  std::vector<std::vector<char>> captures;

 private:
  bool plays_;
};

TEST(MyRecoder, CaptureIsHeldBackByFifteenBuffers) {
  MyRecoder unit;
  auto talker = std::make_shared<Talker>(false);
  unit.setDelegate(talker);
  unit.startRecod();
  for (int16_t capture = 1; capture <= 20; ++capture) {
    std::vector<int16_t> block(MyRecoder::kCaptureFrames, capture);
    unit.processAudio(block.data(), MyRecoder::kCaptureFrames);
  }
  ASSERT_EQ(talker->captures.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const auto* samples = reinterpret_cast<const int16_t*>(talker->captures[i].data());
    EXPECT_EQ(samples[0], i + 2);
  }
  unit.stopRecod();
  std::vector<int16_t> block(MyRecoder::kCaptureFrames, 99);
  unit.processAudio(block.data(), MyRecoder::kCaptureFrames);
  EXPECT_EQ(talker->captures.size(), 5u);
}

TEST(MyRecoder, PlaysOnlyWhenOnAndTheDelegateHasASource) {
  struct Case {
    bool playFlag;
    bool delegatePlays;
    bool played;
  };
  for (const auto& c :
       {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    MyRecoder unit;
    auto talker = std::make_shared<Talker>(c.delegatePlays);
    unit.setDelegate(talker);
    if (c.playFlag) unit.startPlay();
    std::vector<char> sound(6000, 7);
    unit.insertAudioData(sound.data(), 6000);
    std::vector<char> out(320);
    EXPECT_EQ(unit.dealPlayBackAudioData(out.data(), 320), c.played);
  }
}

TEST(MyRecoder, StopPlayAndStopUnitEmptyTheQueue) {
  MyRecoder unit;
  std::vector<char> sound(6000, 7);
  unit.insertAudioData(sound.data(), 6000);
  unit.stopPlay();
  EXPECT_EQ(unit.queuedBytes(), 0u);
  unit.insertAudioData(sound.data(), 6000);
  unit.stopAudioUnit();
  EXPECT_EQ(unit.queuedBytes(), 0u);
}

// The real sound path: the server of `make test` (a null sink and its monitor).
TEST(MyRecoder, DuplexRunWithoutUnderrunResets) {
  MyRecoder unit;
  unit.configAudioUnit();
  auto talker = std::make_shared<Talker>(true);
  unit.setDelegate(talker);
  unit.startAudioUnit();
  ASSERT_TRUE(waitUntil([&] { return unit.isRunning(); }));
  unit.startRecod();

  // Device sound at its real pace, in 40 ms pieces; playback turns on after the third.
  const auto tone = testing::tone(8000 * 60);
  QElapsedTimer clock;
  clock.start();
  size_t sent = 0;
  auto feed = [&] {
    const size_t due = std::min<size_t>(tone.size(), size_t(clock.elapsed()) * 8);
    while (sent + 320 <= due) {
      unit.insertAudioData(reinterpret_cast<const char*>(tone.data() + sent), 640);
      sent += 320;
    }
  };
  waitUntil([&] {
    feed();
    return sent >= 3 * 320;
  });
  unit.startPlay();
  waitUntil(
      [&] {
        feed();
        return clock.elapsed() > 4000;
      },
      30000);

  // make test runs a sound server; elsewhere the unit keeps its pace on silence.
  if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
    EXPECT_TRUE(unit.io()->usesSoundServer());
  }
  const auto stats = unit.playbackStats();
  EXPECT_EQ(stats.dryResets, 0u);
  EXPECT_EQ(stats.underrunResets, 0u);
  EXPECT_GT(talker->captured(), 50u);  // about 200 captures of 20 ms, less the 15 held back

  unit.stopAudioUnit();
  EXPECT_TRUE(waitUntil([&] { return !unit.isRunning(); }));
  // The stop comes from inside a callback: the capture that callback carries may still come,
  // however late its thread runs, and nothing after it.
  const size_t after = talker->captured();
  quietFor(300);  // 15x the 20 ms period
  EXPECT_LE(talker->captured(), after + 1);
}

// The app's end: the unit's thread is joined with no callback left to come, and a session's start
// queued behind the end starts nothing.
TEST(MyRecoder, AfterItsThreadEndedTheUnitCallsNoMoreAndStartsNoMore) {
  MyRecoder unit;
  unit.configAudioUnit();
  auto talker = std::make_shared<Talker>(true);
  unit.setDelegate(talker);
  unit.startAudioUnit();
  unit.startRecod();
  ASSERT_TRUE(waitUntil([&] { return talker->captured() > 0; }));
  unit.endAudioThread();
  const size_t ended = talker->captured();
  quietFor(200);  // 10x the 20 ms period
  EXPECT_EQ(talker->captured(), ended);
  unit.startAudioUnit();
  EXPECT_FALSE(unit.isRunning());
}

// The unit stops at its callback, and the next session's start may land right behind that stop,
// before the same tick's capture: the capture must not run on the closed streams, where it took
// every 20 ms since the opening for silence and handed it on in one burst.
TEST(VoiceAudioIO, AStartRightBehindAStopAtTheRenderCapturesNothingOnTheClosedStreams) {
  if (!qEnvironmentVariableIsSet("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
  constexpr int kRendersBeforeTheStop = 25;  // half a second of 20 ms periods
  std::atomic<int> renders{0};
  std::atomic<bool> restarted{false};
  std::atomic<int> capturedWhileClosed{0};
  VoiceAudioIO* unit = nullptr;
  VoiceAudioIO io(
      [&](const int16_t*, int) {
        if (restarted && !unit->usesSoundServer()) ++capturedWhileClosed;
      },
      [&](int16_t*, int) {
        if (++renders == kRendersBeforeTheStop) {
          unit->stop();
          unit->start();
          restarted = true;
        }
        return false;
      });
  unit = &io;
  io.start();
  ASSERT_TRUE(waitUntil([&] { return restarted && io.usesSoundServer(); }));
  EXPECT_EQ(capturedWhileClosed, 0);
}

// Without a sound server the unit keeps its pace on silence, and a tick that comes late renders
// every period due at once. A stop at the first of them with the next start right behind must
// end that tick: the periods after it were rendered for the closed unit, taking the next
// session's first sound from its queue.
TEST(VoiceAudioIO, WithoutASoundServerAStartRightBehindAStopAtTheRenderRendersNoMore) {
  qputenv("PULSE_SERVER", "unix:/nonexistent/porchlight/native");
  constexpr int kLateAfterCapture = 10;
  std::atomic<int> captures{0};
  std::atomic<bool> late{false};
  std::atomic<bool> restarted{false};
  std::atomic<bool> reopened{false};
  std::atomic<int> closedRenders{0};
  VoiceAudioIO* unit = nullptr;
  VoiceAudioIO io(
      [&](const int16_t*, int) {
        // A capture ends its tick; the next tick comes three periods late, as on a loaded
        // machine, and its first render stops and starts the unit.
        if (++captures == kLateAfterCapture) {
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
          late = true;
        }
      },
      [&](int16_t*, int) {
        if (restarted && !reopened) ++closedRenders;
        if (late && !restarted) {
          unit->stop();
          unit->start();
          restarted = true;
          // Posted behind the start's opening, on the unit's thread: runs once it has opened.
          auto* marker = new QObject;
          QMetaObject::invokeMethod(
              marker,
              [&, marker] {
                reopened = true;
                marker->deleteLater();
              },
              Qt::QueuedConnection);
        }
        return false;
      });
  unit = &io;
  io.start();
  ASSERT_TRUE(waitUntil([&] { return reopened && captures > kLateAfterCapture; }));
  EXPECT_FALSE(io.usesSoundServer());
  EXPECT_EQ(closedRenders, 0);
}

// A desktop's sound server may stop and start again under a running unit: the unit keeps its
// pace on silence meanwhile, says the server is lost, and goes back to it once it is there.
TEST(VoiceAudioIO, KeepsItsPaceWhileTheSoundServerIsGoneAndGoesBackToIt) {
  platform::testing::OwnSoundServer server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  server.use();
  std::atomic<int> captures{0};
  std::atomic<int> renders{0};
  VoiceAudioIO io([&](const int16_t*, int) { ++captures; },
                  [&](int16_t*, int) {
                    ++renders;
                    return false;
                  });
  io.start();
  ASSERT_TRUE(waitUntil([&] { return io.usesSoundServer() && captures > 10; }));

  server.stop();
  ASSERT_TRUE(waitUntil([&] { return io.soundServerLost(); }, 60000));
  EXPECT_FALSE(io.usesSoundServer());
  const int renderedWhenLost = renders, capturedWhenLost = captures;
  EXPECT_TRUE(waitUntil([&] {
    return renders > renderedWhenLost + 25 && captures > capturedWhenLost + 25;
  }));  // half a second of periods on silence

  ASSERT_TRUE(server.start()) << server.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return io.usesSoundServer(); }, 60000));
  EXPECT_FALSE(io.soundServerLost());
  const int capturedWhenBack = captures;
  EXPECT_TRUE(waitUntil([&] { return captures > capturedWhenBack + 25; }));
  io.stop();
}

// Beside a server that takes the connection and never answers, the unit plays on silence at its
// 20 ms pace, each look for the server on the side: a look used to hold the voice thread for a
// second, and the periods of that second then came all at once.
TEST(VoiceAudioIO, KeepsItsPaceBesideASoundServerThatNeverAnswers) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  testing::SilentServer silent(dir.filePath("silent"));
  ASSERT_TRUE(silent.listening());
  testing::ServerAddress address("unix:" + dir.filePath("silent"));
  // Three seconds of periods: the unit looks again a second after the first look gave up.
  constexpr size_t kRenders = 150;
  QElapsedTimer clock;
  clock.start();
  std::mutex mutex;
  std::vector<int64_t> renderedMs;
  VoiceAudioIO io([](const int16_t*, int) {},
                  [&](int16_t*, int) {
                    std::lock_guard lock(mutex);
                    renderedMs.push_back(clock.elapsed());
                    return false;
                  });
  io.start();
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(mutex);
    return renderedMs.size() >= kRenders;
  }));
  io.stop();
  EXPECT_FALSE(io.usesSoundServer());
  std::lock_guard lock(mutex);
  int64_t longestGapMs = 0;
  for (size_t i = 1; i < renderedMs.size(); ++i)
    longestGapMs = std::max(longestGapMs, renderedMs[i] - renderedMs[i - 1]);
  // A hang guard, far above a loaded machine's late tick and far below a held second.
  EXPECT_LT(longestGapMs, 500) << "the voice thread was held";
}

// Speech played to the sink comes back through the microphone; the canceller takes it out.
// The figure itself is measured in bench/; here it must at least clearly act.
TEST(MyRecoder, EchoOfPlayedSpeechIsCancelled) {
  if (!qEnvironmentVariableIsSet("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
  // Every sound the microphone hears counts as echo here: play where no other test plays.
  platform::testing::QuietSoundServer server;
  const auto speech = testing::EchoMeasurement::loadSpeech(PORCHLIGHT_SPEECH_FILE);
  ASSERT_GT(speech.size(), 8000u * 5);
  const double echo = testing::EchoMeasurement::capturedEnergy(speech, false, 3000);
  ASSERT_GT(echo, 1e4) << "the microphone does not hear the sink";
  const double left = testing::EchoMeasurement::capturedEnergy(speech, true, 3000);
  EXPECT_GT(10.0 * std::log10(echo / std::max(left, 1e-3)), 6.0);
}

}  // namespace
}  // namespace media

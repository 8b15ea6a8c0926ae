// The live session with no screen and no window: what it does against the simulated world and
// what it reports, through its signals and its picture sink alone.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

#include "device_video_stream.h"
#include "link/command.h"
#include "link/p2p_datagram.h"
#include "live/device_access_token_request.h"
#include "live/session/live_pipeline.h"
#include "live/session/live_session.h"
#include "live/testing/live_stage.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "relay_server.h"

namespace live::testing {
namespace {

using platform::testing::drainMainQueue;
using platform::testing::quietFor;
using platform::testing::waitUntil;

struct SessionFailure {
  QString title;
  std::optional<QString> message;
  bool getTokenError;
};

// The token the session is given: the cloud's answer, a fixed one, or none at all.
struct SessionScriptedToken {
  bool success;
  std::optional<QString> text;
};

// Everything the session asks of its owner, recorded.
class SessionOwner : public PictureSink, public LiveSessionDevice {
 public:
  explicit SessionOwner(std::optional<SessionScriptedToken> token = std::nullopt,
                        bool answers = true)
      : token_(std::move(token)), answers_(answers) {
    model_ = doorbellModel();
    session = LiveSession::create(*this, *this);
    QObject::connect(session.get(), &LiveSession::phaseChanged,
                     [this](LiveSessionPosition p) { phases.push_back(p); });
    QObject::connect(
        session.get(), &LiveSession::failed,
        [this](const QString& title, const std::optional<QString>& message, bool tokenError) {
          failures.push_back({title, message, tokenError});
        });
    QObject::connect(session.get(), &LiveSession::reconnecting, [this] { ++reconnects; });
  }
  ~SessionOwner() override {
    session->stop();
    EXPECT_TRUE(waitUntilIdle());
  }

  bool waitUntilIdle() {
    LivePipeline::shared().p2pQueue.sync([] {});
    const bool idle = waitUntil([&] {
      const int p = liveSessionPosition();
      return LiveSession::runningLoops() == 0 && session->p2pHelper()->P2P_GetType() == -1 &&
             (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
    });
    LivePipeline::shared().audioQueue.sync([] {});
    return idle;
  }

  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return buffer_; }
  void showYUV(int, int) override {
    if (platform::MainQueue::isMain()) shownOnMain = true;
    ++shown;
  }
  void drawCleanView() override { ++cleared; }

  QString deviceUid() const override { return model_->uuid; }
  QString deviceAccessToken() const override { return model_->deviceAccessToken; }
  void requestDeviceAccessToken(TokenCompletion completion) override {
    ++tokenRequests;
    if (!answers_) return;
    if (token_) {
      platform::MainQueue::async(
          [token = *token_, completion] { completion(token.success, token.text); });
      return;
    }
    std::weak_ptr<LiveSession> weak = session;
    getDeviceAccessToken(
        model_,
        [weak] {
          const auto s = weak.lock();
          return s && !s->isWillDisAppear();
        },
        std::move(completion));
  }

  std::shared_ptr<LiveSession> session;
  std::vector<int> phases;
  std::vector<SessionFailure> failures;
  int reconnects = 0;
  int tokenRequests = 0;
  int cleared = 0;
  std::atomic<int> shown{0};
  std::atomic<bool> shownOnMain{false};

 private:
  devices::DeviceModelPtr model_;
  std::optional<SessionScriptedToken> token_;
  bool answers_;
  const std::shared_ptr<media::YuvPictureBuffer> buffer_ = media::YuvPictureBuffer::make();
};

class LiveSessionAlone : public ::testing::Test {
 protected:
  void SetUp() override { signInDemoUser(); }

  static devsim::World& world() { return liveWorld(); }
  static std::vector<int> codesSent() {
    std::vector<int> codes;
    for (const auto& m : world().relay().received(kDoorbell)) codes.push_back(m.cmd);
    return codes;
  }
  static std::vector<int> tail(const std::vector<int>& v, size_t n) {
    return std::vector<int>(v.end() - long(std::min(n, v.size())), v.end());
  }
};

TEST_F(LiveSessionAlone, StreamsToItsSinkAndEndsWithTheTimeZoneThenTheStreamStop) {
  SessionOwner owner;
  owner.session->start();
  ASSERT_TRUE(waitUntil([&] { return owner.shown >= 3; }, 30000));
  EXPECT_EQ(owner.phases, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(owner.session->m_vwidth(), 640);
  EXPECT_EQ(owner.session->m_vheight(), 360);
  EXPECT_EQ(LiveSession::runningLoops(), 2);
  EXPECT_TRUE(owner.failures.empty());

  owner.session->stop();
  ASSERT_TRUE(owner.waitUntilIdle());
  EXPECT_EQ(tail(owner.phases, 3), (std::vector<int>{7, 8, 10}));
  EXPECT_EQ(owner.cleared, 1);
  // The relay reads the last commands at its own pace; once it saw the close it has them all.
  ASSERT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
  const auto codes = codesSent();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), devlink::CommandCodeStartAV);
  EXPECT_EQ(tail(codes, 2),
            (std::vector<int>{devlink::CommandCodeSetTimeZone, devlink::CommandCodeStopAV}));
}

struct SessionTokenCase {
  const char* name;
  SessionScriptedToken token;
  const char* title;  // the cloud's own word, shown as it is
  bool titleIsKey;
};

class SessionTokenOutcomes : public LiveSessionAlone,
                             public ::testing::WithParamInterface<SessionTokenCase> {};

TEST_P(SessionTokenOutcomes, AFailedTokenIsReportedForATokenRetryAndOpensNoRelay) {
  const auto& c = GetParam();
  const size_t before = world().relay().received(kDoorbell).size();
  SessionOwner owner(c.token);
  owner.session->start();
  ASSERT_TRUE(waitUntil([&] { return !owner.failures.empty(); }));
  EXPECT_EQ(owner.failures.front().title,
            c.titleIsKey ? platform::Strings::get(c.title) : QString::fromUtf8(c.title));
  EXPECT_FALSE(owner.failures.front().message);
  EXPECT_TRUE(owner.failures.front().getTokenError);
  EXPECT_TRUE(owner.phases.empty());
  EXPECT_EQ(world().relay().received(kDoorbell).size(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionTokenOutcomes,
    ::testing::Values(
        SessionTokenCase{"TransportError", {false, std::nullopt}, "LiveViewLanguage36", true},
        SessionTokenCase{"NoMessage", {true, std::nullopt}, "LiveViewLanguage36", true},
        SessionTokenCase{
            "Unusable", {false, QString(TOKEN_DATA_ERROR)}, "LiveViewLanguage38", true},
        SessionTokenCase{
            "ServersWord", {true, QStringLiteral("invalid token")}, "invalid token", false},
        SessionTokenCase{"NotTheRecordsToken", {true, QStringLiteral("stale")}, "stale", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The Part's relay error table, row by row; the token of a reconnect never comes back.
struct SessionRelayErrorRow {
  const char* name;
  int code;
  int phase;
  bool transfer;
  int phaseAfter;
  const char* report;  // nullptr: none
  bool reconnects;
};

class SessionRelayErrors : public LiveSessionAlone,
                           public ::testing::WithParamInterface<SessionRelayErrorRow> {};

TEST_P(SessionRelayErrors, EachErrorInEachPhaseFailsReconnectsOrIsIgnored) {
  const auto& c = GetParam();
  SessionOwner owner(std::nullopt, false);
  owner.session->setIsTransfer(c.transfer);
  setLiveSessionPosition(LiveSessionPosition(c.phase));
  owner.session->hadDisconnectToSeverWithErrorType(c.code);
  if (c.reconnects) {
    ASSERT_TRUE(waitUntil([&] { return owner.reconnects == 1; }));
    EXPECT_EQ(liveSessionPosition(), LiveSessionPositionIdle);
    EXPECT_EQ(owner.tokenRequests, 1);
    EXPECT_TRUE(owner.failures.empty());
    return;
  }
  EXPECT_EQ(liveSessionPosition(), c.phaseAfter);
  if (c.report) {
    // The refused registration's report waits 2 s.
    ASSERT_TRUE(waitUntil([&] { return !owner.failures.empty(); }));
    EXPECT_EQ(owner.failures.front().title, platform::Strings::get(c.report));
    EXPECT_FALSE(owner.failures.front().getTokenError);
  } else {
    // A hop to main, as a report or a reconnect would take.
    ASSERT_TRUE(drainMainQueue());
    quietFor(100);
    EXPECT_TRUE(owner.failures.empty());
  }
  EXPECT_EQ(owner.reconnects, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionRelayErrors,
    ::testing::Values(
        SessionRelayErrorRow{"RefusedWhileOpening", devlink::RelayEventRegisterRefused, 3, false, 3,
                             nullptr, false},
        SessionRelayErrorRow{"RefusedBeforeRegistering", devlink::RelayEventRegisterRefused, 1,
                             false, 9, "LiveViewLanguage12", false},
        SessionRelayErrorRow{"ReadFailedWhileStreaming", devlink::RelayEventIOError, 6, false, 0,
                             nullptr, true},
        SessionRelayErrorRow{"ReadFailedWhileOpening", devlink::RelayEventIOError, 3, false, 9,
                             "LiveViewLanguage13", false},
        SessionRelayErrorRow{"ReadFailedAfterFailing", devlink::RelayEventIOError, 9, false, 9,
                             nullptr, false},
        SessionRelayErrorRow{"ReadFailedDuringAHandOver", devlink::RelayEventIOError, 6, true, 9,
                             nullptr, false},
        SessionRelayErrorRow{"ConnectFailed", devlink::RelayEventConnectFailed, 6, false, 9,
                             "LiveViewLanguage14", false},
        SessionRelayErrorRow{"ResetWhileOpening", devlink::CommandCodeSessionReset, 3, false, 0,
                             nullptr, true},
        SessionRelayErrorRow{"ResetWhileStreaming", devlink::CommandCodeSessionReset, 6, false, 9,
                             "LiveViewLanguage43", false},
        SessionRelayErrorRow{"SessionEnded", devlink::CommandCodeSessionEnded, 6, false, 6, nullptr,
                             false},
        SessionRelayErrorRow{"AnyOther", 99, 6, false, 9, "LiveViewLanguage13", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving as soon as the session reaches a phase: it ends there, quietly, with everything closed.
class SessionLeavingIn : public LiveSessionAlone, public ::testing::WithParamInterface<int> {};

TEST_P(SessionLeavingIn, LeavingInAnyPhaseEndsEverythingAndReportsNothing) {
  const int phase = GetParam();
  SessionOwner owner;
  bool left = false;
  QObject::connect(
      owner.session.get(), &LiveSession::phaseChanged, owner.session.get(),
      [&, phase](LiveSessionPosition p) {
        if (p == phase && !left) {
          left = true;
          owner.session->stop();
        }
      },
      Qt::QueuedConnection);
  owner.session->start();
  if (phase == LiveSessionPositionIdle) {
    left = true;
    owner.session->stop();
  }
  ASSERT_TRUE(waitUntil([&] { return left; }, 30000));
  ASSERT_TRUE(owner.waitUntilIdle());
  EXPECT_EQ(liveSessionPosition(), LiveSessionPositionEnded);
  EXPECT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(owner.failures.empty());
  EXPECT_EQ(LiveSession::runningLoops(), 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, SessionLeavingIn,
                         ::testing::Values(LiveSessionPositionIdle,
                                           LiveSessionPositionRelayConnecting,
                                           LiveSessionPositionStreamRequested,
                                           LiveSessionPositionP2PConnecting,
                                           LiveSessionPositionP2PConnected));

TEST_F(LiveSessionAlone, AReadFailureWhileStreamingReconnectsAndThePictureGoesOn) {
  SessionOwner owner;
  owner.session->start();
  ASSERT_TRUE(waitUntil([&] { return owner.shown >= 1; }, 30000));
  owner.phases.clear();
  owner.session->hadDisconnectToSeverWithErrorType(devlink::RelayEventIOError);
  ASSERT_TRUE(waitUntil([&] { return owner.reconnects == 1; }));
  ASSERT_TRUE(
      waitUntil([&] { return liveSessionPosition() == LiveSessionPositionP2PConnected; }, 30000));
  EXPECT_EQ(owner.phases.front(), LiveSessionPositionDisconnecting);
  EXPECT_NE(std::find(owner.phases.begin(), owner.phases.end(), LiveSessionPositionIdle),
            owner.phases.end());
  const int before = owner.shown;
  ASSERT_TRUE(waitUntil([&] { return owner.shown > before; }, 30000));
  EXPECT_FALSE(owner.session->isReconnect());
  EXPECT_EQ(LiveSession::runningLoops(), 2);
  EXPECT_TRUE(owner.failures.empty());
  EXPECT_EQ(owner.tokenRequests, 2);
}

// History playback as a mode of the session, with no screen: the recording's frames come as the
// device writes them on the P2P stream, its live stream held meanwhile, or on the relay.
class SessionPlayback : public LiveSessionAlone {
 protected:
  static constexpr uint64_t kSecondUs = 1'000'000;
  static constexpr uint64_t kDay = 1'546'214'400 * kSecondUs;  // a midnight, UTC

  void TearDown() override {
    if (held_) world().p2pDevice(kDoorbell)->streamer()->setSettings(*held_);
  }
  static int resolution() { return world().devices().find(kDoorbell)->resolution(); }
  // The session streams live, then shows playback with the counters started again.
  void openPlayback(SessionOwner& owner) {
    owner.session->start();
    ASSERT_TRUE(waitUntil([&] { return owner.shown >= 3; }, 30000));
    holdTheDevicesStream();
    owner.session->setIsPlayback(true);
    owner.session->resetPlayCounts();
    auto* mode = &owner.session->historyPlayback();
    QObject::connect(
        mode, &HistoryPlaybackMode::playbackSecond, &context_,
        [this](int second) { seconds.push_back(second); }, Qt::QueuedConnection);
    QObject::connect(
        mode, &HistoryPlaybackMode::wentBack, &context_,
        [this](quint64 play) { wentBack.push_back(play); }, Qt::QueuedConnection);
  }
  void holdTheDevicesStream() {
    auto* streamer = world().p2pDevice(kDoorbell)->streamer();
    held_ = streamer->settings();
    auto held = *held_;
    held.stalled = true;
    streamer->setSettings(held);
  }
  // Writes the next `count` frames of `video` on the P2P stream channel, as the device does.
  static void sendFrames(devsim::DeviceVideoStream& video, int count) {
    auto& session = world().p2pDevice(kDoorbell)->session();
    for (int i = 0; i < count; ++i) {
      for (const auto& m : video.nextStreamMessages()) {
        const auto bytes = devlink::encodeMessage(uint16_t(m.cmd), m.payload);
        int written = -1;  // -1: the channel is full for now
        ASSERT_TRUE(waitUntil([&] {
          written =
              session.write(devlink::P2PChannelKcp2, reinterpret_cast<const char*>(bytes.data()),
                            unsigned(bytes.size()));
          return written != -1;
        }));
        ASSERT_GE(written, 0);
      }
    }
  }

  std::vector<int> seconds;
  std::vector<quint64> wentBack;

 private:
  QObject context_;
  std::optional<devsim::StreamSettings> held_;
};

// Frames of the window are drawn, never the first after the counters start again; one past the
// window's end is dropped uncounted; one whose second goes back stops playback.
TEST_F(SessionPlayback, FramesOfTheWindowAreDrawnAndTimeGoingBackStops) {
  SessionOwner owner;
  ASSERT_NO_FATAL_FAILURE(openPlayback(owner));
  auto& mode = owner.session->historyPlayback();
  const uint64_t windowEnd = kDay + 3620 * kSecondUs;
  mode.setPlaybackState(HistoryPlaybackMode::kPlaying);
  mode.play(windowEnd, [](uint64_t timeUs) { return int(timeUs / kSecondUs % 86400); });
  const int shownBefore = owner.shown;

  devsim::DeviceVideoStream video(resolution(), kDay + 3610 * kSecondUs + 100'000);
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 3));
  ASSERT_TRUE(waitUntil([&] { return seconds.size() == 3; }));
  EXPECT_EQ(seconds, (std::vector<int>{3610, 3610, 3610}));
  EXPECT_EQ(owner.session->playVideoCount(), 3);
  EXPECT_EQ(mode.picturesShown(), 2);
  EXPECT_GE(owner.shown, shownBefore + 2);
  EXPECT_FALSE(owner.shownOnMain);
  EXPECT_EQ(mode.playbackLastTime(), 3610u);

  devsim::DeviceVideoStream pastTheEnd(resolution(), windowEnd);
  ASSERT_NO_FATAL_FAILURE(sendFrames(pastTheEnd, 1));
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 1));
  ASSERT_TRUE(waitUntil([&] { return seconds.size() == 4; }));
  EXPECT_EQ(owner.session->playVideoCount(), 4) << "the frame past the window was counted";
  EXPECT_EQ(mode.picturesShown(), 3);

  devsim::DeviceVideoStream earlier(resolution(), kDay + 3600 * kSecondUs);
  ASSERT_NO_FATAL_FAILURE(sendFrames(earlier, 1));
  ASSERT_TRUE(waitUntil([&] { return !wentBack.empty(); }));
  EXPECT_EQ(wentBack, std::vector<quint64>{mode.plays()});
  EXPECT_EQ(mode.playbackState(), HistoryPlaybackMode::kStopped);
  EXPECT_EQ(mode.playbackLastTime(), 0u);
  EXPECT_EQ(seconds.size(), 4u);
  const int counted = owner.session->playVideoCount();
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 2));
  quietFor(300);  // two frames' hop over loopback
  EXPECT_EQ(owner.session->playVideoCount(), counted) << "played after the stop";
  EXPECT_EQ(seconds.size(), 4u);
}

// The relay's frames reach main, which only queues them: they are drawn off main. Leaving
// playback drops what is still queued.
TEST_F(SessionPlayback, RelayFramesGoThroughTheQueueAndLeavingDropsWhatWaits) {
  SessionOwner owner;
  ASSERT_NO_FATAL_FAILURE(openPlayback(owner));
  auto& mode = owner.session->historyPlayback();
  const int64_t pictures = mode.picturesShown();
  devsim::DeviceVideoStream video(resolution());
  auto relayFrame = [&] {
    const auto frame = video.nextRelayFrame();
    owner.session->didRevH264Data(frame.payload.data(), int(frame.payload.size()));
  };
  for (int i = 0; i < 5; ++i) relayFrame();
  ASSERT_TRUE(waitUntil([&] { return mode.picturesShown() == pictures + 4; }));
  EXPECT_FALSE(owner.shownOnMain);
  EXPECT_TRUE(seconds.empty()) << "a relay frame has no time";

  {
    // The queue waits at the first of three frames, at the latest, while playback is left.
    std::unique_lock writer(owner.session->pictureWriter());
    for (int i = 0; i < 3; ++i) relayFrame();
    owner.session->setIsPlayback(false);
  }
  owner.session->stop();
  ASSERT_TRUE(owner.waitUntilIdle());
  EXPECT_LE(mode.picturesShown(), pictures + 5);
}

}  // namespace
}  // namespace live::testing

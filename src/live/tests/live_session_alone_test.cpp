// The live session with no screen and no window: what it does against the simulated world and
// what it reports, through its signals and its picture sink alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "device_video_stream.h"
#include "held_device_stream.h"
#include "live/device_access_token_request.h"
#include "live/session/live_engines.h"
#include "live/session/live_link_type.h"
#include "live/session/live_session.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "relay_server.h"
#include "stages/live_stage.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::testing::drainMainQueue;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// The arguments of one failed signal. A missing message is kept apart from an empty one, and
// getTokenError tells a failure to get the token from a failure of the relay.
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
  // The arguments choose how token requests are answered. With answers false they are counted and
  // never completed, with a token they complete with that token, and with neither they go to the
  // simulated cloud. The signals are connected without a context object, so each recorder runs
  // directly in the emitting thread, in the order of emission.
  explicit SessionOwner(std::optional<SessionScriptedToken> token = std::nullopt,
                        bool answers = true)
      : token_(std::move(token)), answers_(answers) {
    model_ = doorbellModel();
    session = LiveSession::create(engines, *this, *this);
    QObject::connect(session.get(), &LiveSession::phaseChanged,
                     [this](LiveSessionPosition p) { phases.push_back(p); });
    QObject::connect(
        session.get(), &LiveSession::failed,
        [this](const QString& title, const std::optional<QString>& message, bool tokenError) {
          failures.push_back({title, message, tokenError});
        });
    QObject::connect(session.get(), &LiveSession::reconnecting, [this] { ++reconnects; });
    QObject::connect(session.get(), &LiveSession::linkTypeChanged,
                     [this](int linkType) { linkTypes.push_back(linkType); });
    QObject::connect(session.get(), &LiveSession::speedMeasured,
                     [this](qint64 video, qint64 audio) { speeds.emplace_back(video, audio); });
  }
  // The session was given this object as its sink and its device, and the model and the recorders
  // are destroyed before the session pointer is. It must therefore be stopped and quiet before the
  // body ends. The check is an EXPECT because ASSERT macros cannot be used in a destructor.
  ~SessionOwner() override {
    session->stop();
    EXPECT_TRUE(waitUntilIdle());
  }

  // Waits until nothing of the session runs any more. The empty sync lets work already waiting on
  // the P2P queue go first, then three things must hold at once: no running loop, P2P type -1, and
  // a phase of Idle or Ended. The audio queue is passed through last, even when the wait has timed
  // out, and the result tells whether it had.
  bool waitUntilIdle() {
    engines->p2pQueue.sync([] {});
    const bool idle = waitUntil([&] {
      const int p = engines->position();
      return engines->runningLoops == 0 && session->p2pHelper()->P2P_GetType() == -1 &&
             (p == LiveSessionPositionIdle || p == LiveSessionPositionEnded);
    });
    engines->audioQueue.sync([] {});
    return idle;
  }

  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return buffer_; }
  // Pictures are expected off main, hence the atomics. The flag is set before the count goes up,
  // so a case that has seen the count also sees whether that picture came on main.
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
      // Posted to the main queue instead of called in place, so the completion never runs inside
      // the session's own request. The token is copied into the closure, which then needs nothing
      // of the owner.
      platform::MainQueue::async(
          [token = *token_, completion] { completion(token.success, token.text); });
      return;
    }
    // Held weakly so that a reply on its way does not keep the session alive. The callback counts
    // the reply first and then answers whether it is still wanted: no when the session is gone or
    // about to disappear.
    std::weak_ptr<LiveSession> weak = session;
    getDeviceAccessToken(
        model_,
        [this, weak] {
          ++tokenReplies;
          const auto s = weak.lock();
          return s && !s->isWillDisAppear();
        },
        std::move(completion));
  }

  // The case's own: each owner is one case's.
  const std::shared_ptr<LiveEngines> engines = liveEngines();
  std::shared_ptr<LiveSession> session;
  std::vector<int> phases;
  std::vector<SessionFailure> failures;
  int reconnects = 0;
  std::vector<int> linkTypes;
  std::vector<std::pair<int64_t, int64_t>> speeds;
  int tokenRequests = 0;
  int tokenReplies = 0;  // from the cloud, whether the session still wanted them or not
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
  // The last n entries, or the whole list when it is shorter: of {1, 7, 8, 10} the last 3 are {7,
  // 8, 10}, of {4} they are {4}. Without the min, the start would lie before begin().
  static std::vector<int> tail(const std::vector<int>& v, size_t n) {
    return std::vector<int>(v.end() - long(std::min(n, v.size())), v.end());
  }
};

TEST_F(LiveSessionAlone, StreamsToItsSinkAndEndsWithTheTimeZoneThenTheStreamStop) {
  SessionOwner owner;
  owner.session->start();
  ASSERT_TRUE(waitUntil([&] { return owner.shown >= 3; }, 30000));
  // A fresh start announces 1 to 6 in order, with no 0 in front. The stop below adds 7, 8 and 10
  // and passes over 9, the phase of a failed session.
  EXPECT_EQ(owner.phases, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(owner.session->loops().m_vwidth(), 640);
  EXPECT_EQ(owner.session->loops().m_vheight(), 360);
  EXPECT_EQ(owner.engines->runningLoops.load(), 2);
  EXPECT_TRUE(owner.failures.empty());

  owner.session->stop();
  ASSERT_TRUE(owner.waitUntilIdle());
  EXPECT_EQ(tail(owner.phases, 3), (std::vector<int>{7, 8, 10}));
  EXPECT_EQ(owner.cleared, 1);
  // The relay reads the last commands at its own pace; once it saw the close it has them all.
  ASSERT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
  const auto codes = codesSent();
  // Needed before front() is read, which is undefined on an empty list. What comes between the
  // first command and the last two is left open.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), devlink::CommandCodeStartAV);
  EXPECT_EQ(tail(codes, 2),
            (std::vector<int>{devlink::CommandCodeSetTimeZone, devlink::CommandCodeStopAV}));
}

TEST_F(LiveSessionAlone, ReportsTheLinkAsItComesAndEachSecondsBytesAtTheTick) {
  SessionOwner owner;
  // Each tick reports what came since the one before, and only that.
  const std::vector<char> block(320, 0x55);
  // Fed by hand before start(), so no stream adds bytes of its own and the counts can be compared
  // exactly.
  owner.session->dealAndPlayAudioWithData2(block.data(), int(block.size()), 0);
  owner.session->updateOncePerSecond();
  owner.session->updateOncePerSecond();
  // A stopped playback still gets the device's late blocks: they are no speed of its own.
  owner.session->setIsPlayback(true);
  // The order matters: the session is in playback and playback is stopped before the block
  // arrives, which is the state whose audio must stay out of the speed.
  owner.session->historyPlayback().setPlaybackState(HistoryPlaybackMode::kStopped);
  owner.session->dealAndPlayAudioWithData2(block.data(), int(block.size()), 0);
  owner.session->updateOncePerSecond();
  owner.session->setIsPlayback(false);
  // Three ticks, as pairs of video and audio bytes: the first takes the 320 bytes, the second
  // finds the count started again, and the third shows that the block of the stopped playback was
  // not counted.
  EXPECT_EQ(owner.speeds, (std::vector<std::pair<int64_t, int64_t>>{{0, 320}, {0, 0}, {0, 0}}));
  EXPECT_TRUE(owner.linkTypes.empty()) << "no link before the relay";
  EXPECT_EQ(owner.session->p2pLinkType(), -1);

  owner.session->start();
  ASSERT_TRUE(waitUntil([&] { return owner.shown >= 3; }, 30000));
  // Which of the types 0 to 2 the link gets is left open. It is read once here and serves as the
  // expected last entry in the comparisons below, also after the reconnect.
  const int kind = owner.session->p2pHelper()->P2P_GetType();
  EXPECT_TRUE(kind >= 0 && kind <= 2) << kind;
  EXPECT_EQ(owner.linkTypes,
            (std::vector<int>{LiveLinkTypeRelayRegistered, LiveLinkTypeP2PConnecting, kind}));
  owner.session->updateOncePerSecond();
  EXPECT_GT(owner.speeds.back().first, 0) << "the frames taken for the display";
  EXPECT_EQ(owner.linkTypes.size(), 3u) << "a tick reports the link only when it changed";
  EXPECT_EQ(owner.session->p2pLinkType(), kind);

  // A reconnect reports the link anew, from the relay's registration.
  owner.linkTypes.clear();
  owner.session->hadDisconnectToSeverWithErrorType(devlink::RelayEventIOError);
  // The list was emptied before the error, otherwise its three old entries would satisfy this wait
  // at once.
  ASSERT_TRUE(waitUntil([&] { return owner.linkTypes.size() == 3; }, 30000));
  EXPECT_EQ(owner.linkTypes,
            (std::vector<int>{LiveLinkTypeRelayRegistered, LiveLinkTypeP2PConnecting, kind}));
  EXPECT_EQ(owner.session->p2pLinkType(), kind);

  // The P2P link goes by itself: the next tick tells it.
  owner.engines->p2pQueue.sync([&] { owner.session->p2pHelper()->P2P_Close(); });
  // The sync returned only after the close had run on the P2P queue, so this tick already finds
  // type -1 and has a change to report.
  owner.session->updateOncePerSecond();
  EXPECT_EQ(owner.linkTypes.back(), -1);
  EXPECT_EQ(owner.session->p2pLinkType(), -1);
}

constexpr const char* kSessionTokenRoute = "/v1/api/user/device/all/{uid}/token";

// How the cloud answers the token request: status 0 closes the connection without a word.
struct CloudAnswer {
  int status;
  const char* body;
  const char* type = "application/json";
};

// One row of the token table. A row sets cloud or script or neither, but not both. A title means
// that one failure is expected; without a title the row must either register at the relay or, with
// leavesFirst, do nothing more.
struct SessionTokenCase {
  const char* name;
  std::optional<CloudAnswer> cloud;            // none: the cloud answers as it does
  std::optional<SessionScriptedToken> script;  // set: the session is given this, no cloud
  const char* title;                           // nullptr: no report
  // True when title is a key to look up in the strings, false when it is the very text to be
  // shown, as with a message taken from the server.
  bool titleIsKey;
  bool leavesFirst = false;  // the user leaves before the reply comes
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing row
// would be shown as raw bytes.
void PrintTo(const SessionTokenCase& c, std::ostream* out) { *out << c.name; }

class SessionTokenOutcomes : public LiveSessionAlone,
                             public ::testing::WithParamInterface<SessionTokenCase> {
 protected:
  // The simulated world is reached through a static accessor and shared between cases, so both
  // kinds of fault are taken back whichever the row had set.
  void TearDown() override {
    world().cloud().setDropped("GET", kSessionTokenRoute, false);
    world().cloud().setFailure("GET", kSessionTokenRoute, 0);
  }
};

// A failed token is reported for a token retry and opens no relay; a usable one registers, and
// one that comes after the user left does nothing at all.
TEST_P(SessionTokenOutcomes, EachReplyIsReportedOrOpensTheRelay) {
  const auto& c = GetParam();
  if (c.cloud && c.cloud->status == 0) {
    world().cloud().setDropped("GET", kSessionTokenRoute, true);
  } else if (c.cloud) {
    world().cloud().setFailure("GET", kSessionTokenRoute, c.cloud->status, c.cloud->body,
                               c.cloud->type);
  }
  // The relay's record can already hold entries of earlier cases, so the checks compare with these
  // starting values and not with zero.
  const size_t before = world().relay().received(kDoorbell).size();
  const int registrations = world().relay().registrations(kDoorbell);
  SessionOwner owner(c.script);
  owner.session->start();
  // Called straight after start() with no wait in between, so that the reply finds the session
  // already leaving.
  if (c.leavesFirst) owner.session->stop();
  if (c.title) {
    ASSERT_TRUE(waitUntil([&] { return !owner.failures.empty(); }));
    // The wait above ends at the first failure; this makes sure that no second one came with it. A
    // failed token also leaves the phases empty, because the session enters none before it has a
    // usable token.
    ASSERT_EQ(owner.failures.size(), 1u);
    EXPECT_EQ(owner.failures.front().title,
              c.titleIsKey ? platform::Strings::get(c.title) : QString::fromUtf8(c.title));
    EXPECT_FALSE(owner.failures.front().message);
    EXPECT_TRUE(owner.failures.front().getTokenError);
    EXPECT_TRUE(owner.phases.empty());
    EXPECT_EQ(world().relay().received(kDoorbell).size(), before);
  } else if (c.leavesFirst) {
    // Replies are counted even when they are unwanted, so this proves that the answer did arrive.
    // Draining the main queue afterwards gives any effect of it the chance to show before the
    // checks.
    ASSERT_TRUE(waitUntil([&] { return owner.tokenReplies == 1; }));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_TRUE(owner.failures.empty());
    ASSERT_FALSE(owner.phases.empty());
    EXPECT_EQ(owner.phases.back(), LiveSessionPositionEnded);
    // Ended as the last phase is not enough: the late token could have started a connection that
    // was closed again, so the connecting phase must not appear anywhere in the list.
    EXPECT_EQ(
        std::count(owner.phases.begin(), owner.phases.end(), LiveSessionPositionRelayConnecting),
        0);
  } else {
    ASSERT_TRUE(
        waitUntil([&] { return world().relay().registrations(kDoorbell) == registrations + 1; }));
    EXPECT_TRUE(owner.failures.empty());
  }
  // Holds for every row: neither a failure nor a late reply makes the session ask again by itself.
  EXPECT_EQ(owner.tokenRequests, 1);
  if (c.title || c.leavesFirst) {
    EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  }
}

// The rows show how a reply is read. A body that is not JSON by type or content, or a success
// without a token, gives text 38, while a lost connection or a missing message gives text 36. A
// message other than success is shown word for word. The scripted rows hand the completion over
// directly: even with success true, a text that is not the device record's token, such as "stale",
// is reported as the title. The last argument builds the test names, which have to be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionTokenOutcomes,
    ::testing::Values(
        SessionTokenCase{"LeftBeforeTheReply", std::nullopt, std::nullopt, nullptr, false, true},
        SessionTokenCase{"TransportError", CloudAnswer{0, ""}, std::nullopt, "LiveViewLanguage36",
                         true},
        SessionTokenCase{"NotJsonByType",
                         CloudAnswer{200, R"({"message":"success","token":"t"})", "text/html"},
                         std::nullopt, "LiveViewLanguage38", true},
        SessionTokenCase{"NotJson", CloudAnswer{200, "<html>busy</html>"}, std::nullopt,
                         "LiveViewLanguage38", true},
        SessionTokenCase{"ServersWord",
                         CloudAnswer{200, R"({"message":"this device is no longer shared"})"},
                         std::nullopt, "this device is no longer shared", false},
        SessionTokenCase{"NoMessage", CloudAnswer{200, R"({"token":"t"})"}, std::nullopt,
                         "LiveViewLanguage36", true},
        SessionTokenCase{"NoToken", CloudAnswer{200, R"({"message":"success"})"}, std::nullopt,
                         "LiveViewLanguage38", true},
        SessionTokenCase{"Usable", std::nullopt, std::nullopt, nullptr, false},
        // What the session reads of the completion, the cloud aside.
        SessionTokenCase{"ScriptedTransportError", std::nullopt,
                         SessionScriptedToken{false, std::nullopt}, "LiveViewLanguage36", true},
        SessionTokenCase{"ScriptedNoMessage", std::nullopt,
                         SessionScriptedToken{true, std::nullopt}, "LiveViewLanguage36", true},
        SessionTokenCase{"ScriptedUnusable", std::nullopt,
                         SessionScriptedToken{false, QString(TOKEN_DATA_ERROR)},
                         "LiveViewLanguage38", true},
        SessionTokenCase{"ScriptedServersWord", std::nullopt,
                         SessionScriptedToken{true, QStringLiteral("invalid token")},
                         "invalid token", false},
        SessionTokenCase{"NotTheRecordsToken", std::nullopt,
                         SessionScriptedToken{true, QStringLiteral("stale")}, "stale", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The relay's errors, row by row: each code in the phases and states that decide its action.
// The token of a reconnect never comes back.
enum class Given { Nothing, HandOver, BackButton, Reconnecting };

// One row: the error code, the phase it arrives in and the state prepared beforehand, then what
// must follow. The phases are plain numbers so that the table can be read against the sequence 1
// to 6 of a start, 7 and 8 of a disconnect, 9 for failed and 10 for ended.
struct SessionRelayErrorRow {
  const char* name;
  int code;
  int phase;
  Given given;
  // Read only when reconnects is false. A reconnecting row is checked against Idle instead, and
  // its report is not looked at because no failure may come at all.
  int phaseAfter;
  const char* report;  // nullptr: none
  bool reconnects;
};

void PrintTo(const SessionRelayErrorRow& c, std::ostream* out) { *out << c.name; }

class SessionRelayErrors : public LiveSessionAlone,
                           public ::testing::WithParamInterface<SessionRelayErrorRow> {};

TEST_P(SessionRelayErrors, EachErrorInEachPhaseFailsReconnectsOrIsIgnored) {
  const auto& c = GetParam();
  // Token requests are counted but never answered, so a reconnect stops at Idle, waiting for its
  // token, where it can be examined without a relay.
  SessionOwner owner(std::nullopt, false);
  switch (c.given) {
    case Given::Nothing:
      break;
    case Given::HandOver:
      owner.session->setIsTransfer(true);
      break;
    case Given::BackButton:
      owner.session->leave();
      break;
    case Given::Reconnecting:
      // Starts a reconnect that stays open, since its token never comes. The rows with this state
      // show that an error during a reconnect fails instead of starting another one.
      owner.session->reconnectFormLoadData();
      ASSERT_TRUE(owner.session->isReconnect());
      break;
  }
  // Taken after the state was prepared, because a reconnect begun there raises both counts itself.
  // Only what the error adds is judged.
  const int reconnects = owner.reconnects;
  const int tokenRequests = owner.tokenRequests;
  // Puts the session into the phase directly, without a connection behind it. It has to come after
  // the preparation, which can change the phase on its own.
  owner.engines->setPosition(LiveSessionPosition(c.phase));
  owner.session->hadDisconnectToSeverWithErrorType(c.code);
  if (c.reconnects) {
    // The signal is waited for first, as the reconnect takes a hop to main. After it the phase is
    // Idle, one more token has been asked for, and the reconnect is still open.
    ASSERT_TRUE(waitUntil([&] { return owner.reconnects == reconnects + 1; }));
    EXPECT_EQ(owner.engines->position(), LiveSessionPositionIdle);
    EXPECT_EQ(owner.tokenRequests, tokenRequests + 1);
    EXPECT_TRUE(owner.session->isReconnect());
    EXPECT_TRUE(owner.failures.empty());
    return;
  }
  // Read without waiting: the phase must have changed inside the call, even where the report to
  // the user comes later.
  EXPECT_EQ(owner.engines->position(), c.phaseAfter);
  if (c.report) {
    // The refused registration's report waits 2 s.
    ASSERT_TRUE(waitUntil([&] { return !owner.failures.empty(); }));
    EXPECT_EQ(owner.failures.front().title, platform::Strings::get(c.report));
    EXPECT_FALSE(owner.failures.front().getTokenError);
    // The prompt's button must be able to reconnect.
    EXPECT_FALSE(owner.session->isReconnect());
  } else {
    // A hop to main, as a report or a reconnect would take.
    ASSERT_TRUE(drainMainQueue());
    quietFor(100);
    EXPECT_TRUE(owner.failures.empty());
  }
  // Checked for failing and ignored rows alike: an error that does not reconnect must not ask for
  // a token either.
  EXPECT_EQ(owner.reconnects, reconnects);
  EXPECT_EQ(owner.tokenRequests, tokenRequests);
}

constexpr int kRefused = devlink::RelayEventRegisterRefused;
constexpr int kReadFailed = devlink::RelayEventIOError;
constexpr int kConnectFailed = devlink::RelayEventConnectFailed;
constexpr int kEnded = devlink::CommandCodeSessionEnded;
constexpr int kReset = devlink::CommandCodeSessionReset;

// The outcome depends on the code and the phase together. A refusal is ignored in phases 2 to 5
// and fails in 0, 1 and 6. A read failure and a reset are mirror images: in 1, 3 and 5 the read
// failure fails and the reset reconnects, in 0 and 6 it is the other way round. An open reconnect
// turns each of the three into a failure. A read failure in phase 9 or 10 changes nothing, and
// after a hand-over or the back button it fails without a report.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionRelayErrors,
    ::testing::Values(
        // A refusal after the registration was accepted is an earlier session's.
        SessionRelayErrorRow{"RefusedOnceRegistered", kRefused, 2, Given::Nothing, 2, nullptr,
                             false},
        SessionRelayErrorRow{"RefusedWhileOpening", kRefused, 3, Given::Nothing, 3, nullptr, false},
        SessionRelayErrorRow{"RefusedAfterTheAnswer", kRefused, 4, Given::Nothing, 4, nullptr,
                             false},
        SessionRelayErrorRow{"RefusedWhileConnectingP2P", kRefused, 5, Given::Nothing, 5, nullptr,
                             false},
        SessionRelayErrorRow{"RefusedBeforeRegistering", kRefused, 1, Given::Nothing, 9,
                             "LiveViewLanguage12", false},
        SessionRelayErrorRow{"RefusedWhileIdle", kRefused, 0, Given::Nothing, 9,
                             "LiveViewLanguage12", false},
        SessionRelayErrorRow{"RefusedWhileStreaming", kRefused, 6, Given::Nothing, 9,
                             "LiveViewLanguage12", false},
        SessionRelayErrorRow{"RefusedDuringAReconnect", kRefused, 3, Given::Reconnecting, 9,
                             "LiveViewLanguage12", false},
        SessionRelayErrorRow{"ReadFailedWhileIdle", kReadFailed, 0, Given::Nothing, 0, nullptr,
                             true},
        SessionRelayErrorRow{"ReadFailedWhileStreaming", kReadFailed, 6, Given::Nothing, 0, nullptr,
                             true},
        SessionRelayErrorRow{"ReadFailedWhileDisconnecting", kReadFailed, 7, Given::Nothing, 0,
                             nullptr, true},
        SessionRelayErrorRow{"ReadFailedOnceDisconnected", kReadFailed, 8, Given::Nothing, 0,
                             nullptr, true},
        // Only the current relay session's end reaches the session: while opening, or while
        // a reconnect opens again, it is a real drop and waits for the user.
        SessionRelayErrorRow{"ReadFailedWhileRegistering", kReadFailed, 1, Given::Nothing, 9,
                             "LiveViewLanguage13", false},
        SessionRelayErrorRow{"ReadFailedWhileOpening", kReadFailed, 3, Given::Nothing, 9,
                             "LiveViewLanguage13", false},
        SessionRelayErrorRow{"ReadFailedWhileConnectingP2P", kReadFailed, 5, Given::Nothing, 9,
                             "LiveViewLanguage13", false},
        SessionRelayErrorRow{"ReadFailedDuringAReconnect", kReadFailed, 6, Given::Reconnecting, 9,
                             "LiveViewLanguage13", false},
        SessionRelayErrorRow{"ReadFailedAfterFailing", kReadFailed, 9, Given::Nothing, 9, nullptr,
                             false},
        SessionRelayErrorRow{"ReadFailedAfterTheEnd", kReadFailed, 10, Given::Nothing, 10, nullptr,
                             false},
        SessionRelayErrorRow{"ReadFailedDuringAHandOver", kReadFailed, 6, Given::HandOver, 9,
                             nullptr, false},
        SessionRelayErrorRow{"ReadFailedAfterTheBackButton", kReadFailed, 6, Given::BackButton, 9,
                             nullptr, false},
        SessionRelayErrorRow{"ConnectFailed", kConnectFailed, 6, Given::Nothing, 9,
                             "LiveViewLanguage14", false},
        SessionRelayErrorRow{"ConnectFailedWhileRegistering", kConnectFailed, 1, Given::Nothing, 9,
                             "LiveViewLanguage14", false},
        SessionRelayErrorRow{"SessionEnded", kEnded, 6, Given::Nothing, 6, nullptr, false},
        SessionRelayErrorRow{"SessionEndedWhileOpening", kEnded, 3, Given::Nothing, 3, nullptr,
                             false},
        SessionRelayErrorRow{"ResetWhileRegistering", kReset, 1, Given::Nothing, 0, nullptr, true},
        SessionRelayErrorRow{"ResetWhileOpening", kReset, 3, Given::Nothing, 0, nullptr, true},
        SessionRelayErrorRow{"ResetWhileConnectingP2P", kReset, 5, Given::Nothing, 0, nullptr,
                             true},
        SessionRelayErrorRow{"ResetWhileIdle", kReset, 0, Given::Nothing, 9, "LiveViewLanguage43",
                             false},
        SessionRelayErrorRow{"ResetWhileStreaming", kReset, 6, Given::Nothing, 9,
                             "LiveViewLanguage43", false},
        SessionRelayErrorRow{"ResetDuringAReconnect", kReset, 3, Given::Reconnecting, 9,
                             "LiveViewLanguage43", false},
        SessionRelayErrorRow{"AnyOther", 99, 6, Given::Nothing, 9, "LiveViewLanguage13", false},
        SessionRelayErrorRow{"AnyOtherWhileOpening", -3, 3, Given::Nothing, 9, "LiveViewLanguage13",
                             false}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused registration's report comes 2 s later, and only to a user who is still there.
TEST_F(LiveSessionAlone, ARefusedRegistrationsLateReportIsDroppedOnceTheUserLeft) {
  SessionOwner owner(std::nullopt, false);
  owner.engines->setPosition(LiveSessionPositionRelayConnecting);
  owner.session->hadDisconnectToSeverWithErrorType(devlink::RelayEventRegisterRefused);
  // Leaves while the report is still pending, which is the moment this case is about.
  owner.session->leave();
  bool past = false;
  platform::MainQueue::after(2500, [&] { past = true; });  // past the 2 s, timer slack included
  ASSERT_TRUE(waitUntil([&] { return past; }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(owner.failures.empty());
  // leave() alone does not move the phase on from Failed. It is the stop() in the owner's
  // destructor that must bring the session to Ended, or the wait there would not succeed.
  EXPECT_EQ(owner.engines->position(), LiveSessionPositionFailed);
}

// Leaving in each phase: at once, from the phase's own signal in the middle of the step that
// reached it, or right after that step. The session ends there, quietly, with everything closed,
// and the phase stays ended. Phase 0 is a reconnect's, on its way to the token.
struct LeavingIn {
  int phase;
  bool atOnce;
};

class SessionLeavingIn : public LiveSessionAlone,
                         public ::testing::WithParamInterface<LeavingIn> {};

TEST_P(SessionLeavingIn, LeavingInAnyPhaseEndsEverythingAndReportsNothing) {
  const auto [phase, atOnce] = GetParam();
  SessionOwner owner;
  // Makes the stop happen once. stop() emits phases itself, so with a direct connection this slot
  // is entered again from inside its own call.
  bool left = false;
  // The connection type is what the row varies. Direct runs stop() inside the emit, in the middle
  // of the step that reached the phase. Queued posts it to the session's thread, where it runs
  // once that step has returned to the event loop.
  QObject::connect(
      owner.session.get(), &LiveSession::phaseChanged, owner.session.get(),
      [&, phase](LiveSessionPosition p) {
        if (p == phase && !left) {
          left = true;
          owner.session->stop();
        }
      },
      atOnce ? Qt::DirectConnection : Qt::QueuedConnection);
  owner.session->start();
  // A first start does not announce Idle, as its phases begin at 1. The row therefore streams
  // first and then reconnects, which passes through Idle on the way to the new token.
  if (phase == LiveSessionPositionIdle) {
    ASSERT_TRUE(waitUntil([&] { return owner.shown >= 1; }, 30000));
    owner.session->reconnectFormLoadData();
  }
  ASSERT_TRUE(waitUntil([&] { return left; }, 30000));
  ASSERT_TRUE(owner.waitUntilIdle());
  EXPECT_EQ(owner.engines->position(), LiveSessionPositionEnded);
  // The relay notices the closed connection in its own time, so this is waited for and not read
  // once like the session's own state.
  EXPECT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_TRUE(owner.failures.empty());
  EXPECT_EQ(owner.engines->runningLoops.load(), 0);
  EXPECT_EQ(owner.session->p2pHelper()->P2P_GetType(), -1);
  // Checked on the signals as well as on the position: a step that went on after stop() would have
  // added a phase behind Ended.
  EXPECT_EQ(owner.phases.back(), LiveSessionPositionEnded) << "a step went on after the end";
}

// Two rows for each phase from Idle to P2PConnected, the last one that opening a session reaches.
// The later phases belong to disconnecting, failing and ending and are not walked here.
std::vector<LeavingIn> everyPhaseBothWays() {
  std::vector<LeavingIn> rows;
  for (int phase = LiveSessionPositionIdle; phase <= LiveSessionPositionP2PConnected; ++phase) {
    rows.push_back({phase, true});
    rows.push_back({phase, false});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Phases, SessionLeavingIn, ::testing::ValuesIn(everyPhaseBothWays()),
                         [](const auto& info) {
                           // Phase 3 becomes Phase3AtOnce and Phase3RightAfter. GoogleTest needs
                           // the names to be unique, so the way of leaving has to be part of them.
                           return "Phase" + std::to_string(info.param.phase) +
                                  (info.param.atOnce ? "AtOnce" : "RightAfter");
                         });

// What breaks the road, and what brings the picture back: the session's own reconnect, or the
// owner's (the prompt's button) once the P2P link went under it.
enum class Break { ReadFailure, RelayDrop, ResetWhileOpening, P2PDrop };

struct SessionReconnectCase {
  const char* name;
  Break cause;
};

void PrintTo(const SessionReconnectCase& c, std::ostream* out) { *out << c.name; }

class SessionReconnects : public LiveSessionAlone,
                          public ::testing::WithParamInterface<SessionReconnectCase> {
 protected:
  // Empty switches take the fault away again, since the relay is shared with the cases that
  // follow.
  void TearDown() override { world().relay().setSwitches(kDoorbell, {}); }
};

TEST_P(SessionReconnects, ThePictureComesBackFromANewToken) {
  const auto& c = GetParam();
  if (c.cause == Break::ResetWhileOpening) {
    // Set before the owner exists, so that the first opening already meets the reset when it sends
    // its start command. The switch stays set until TearDown, yet the case expects exactly one
    // reconnect, so the second opening has to go through.
    devsim::RelaySwitches reset;
    reset.fault = devsim::RelayFault{devsim::RelayStep::StartAV, devlink::CommandCodeSessionReset};
    world().relay().setSwitches(kDoorbell, reset);
  }
  SessionOwner owner;
  owner.session->start();
  // With the picture up, the phases of the start are dropped so that the first entry afterwards is
  // the first step of the break. The reset comes before any picture, so that row keeps its list
  // from the beginning.
  if (c.cause != Break::ResetWhileOpening) {
    ASSERT_TRUE(waitUntil([&] { return owner.shown >= 1; }, 30000));
    owner.phases.clear();
  }
  switch (c.cause) {
    case Break::ReadFailure:
      owner.session->hadDisconnectToSeverWithErrorType(devlink::RelayEventIOError);
      break;
    case Break::RelayDrop:
      ASSERT_TRUE(world().relay().drop(kDoorbell));
      break;
    case Break::ResetWhileOpening:
      break;
    case Break::P2PDrop:
      // Closed on the P2P queue, with sync making sure it is done before the type is read. The
      // owner then asks for the reconnect, as the prompt's button would.
      owner.engines->p2pQueue.sync([&] { owner.session->p2pHelper()->P2P_Close(); });
      ASSERT_EQ(owner.session->p2pHelper()->P2P_GetType(), -1);
      owner.session->reconnectFormLoadData();
      break;
  }
  // Waited for before the phase: the position may still be P2PConnected from the old connection,
  // and the next wait would then pass before the break had any effect.
  ASSERT_TRUE(waitUntil([&] { return owner.reconnects == 1; }));
  ASSERT_TRUE(waitUntil(
      [&] { return owner.engines->position() == LiveSessionPositionP2PConnected; }, 30000));
  // A reconnect from a running picture takes the old connection down first, so Disconnecting leads
  // the list. The reset row still has the phases of its first opening there and is checked for
  // Idle only.
  if (c.cause != Break::ResetWhileOpening) {
    EXPECT_EQ(owner.phases.front(), LiveSessionPositionDisconnecting);
  }
  EXPECT_NE(std::find(owner.phases.begin(), owner.phases.end(), LiveSessionPositionIdle),
            owner.phases.end());
  // Taken once the new link is up, so that the pictures counted beyond it show that the stream
  // runs again and not just that the phase was reached.
  const int before = owner.shown;
  ASSERT_TRUE(waitUntil([&] { return owner.shown > before; }, 30000));
  EXPECT_FALSE(owner.session->isReconnect());
  // Two loops, as after a plain start: the old pair has ended and was not left running beside the
  // new one. In the same way two token requests stand for the start and the one reconnect, and a
  // single open connection shows that the old one was closed.
  EXPECT_EQ(owner.engines->runningLoops.load(), 2);
  EXPECT_TRUE(owner.failures.empty());
  EXPECT_EQ(owner.tokenRequests, 2);
  EXPECT_TRUE(waitUntil([&] { return world().relay().openConnections() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Table, SessionReconnects,
                         ::testing::Values(SessionReconnectCase{"ReadFailure", Break::ReadFailure},
                                           SessionReconnectCase{"RelayDrop", Break::RelayDrop},
                                           SessionReconnectCase{"ResetWhileOpening",
                                                                Break::ResetWhileOpening},
                                           SessionReconnectCase{"P2PDrop", Break::P2PDrop}),
                         [](const auto& info) { return std::string(info.param.name); });

// History playback as a mode of the session, with no screen: the recording's frames come as the
// device writes them on the P2P stream, its live stream held meanwhile, or on the relay.
class SessionPlayback : public LiveSessionAlone {
 protected:
  static constexpr uint64_t kSecondUs = 1'000'000;
  // In microseconds, like the frame times. The seconds are a multiple of 86400 (17896 days), so
  // time / kSecondUs % 86400 is directly the second of the day: kDay plus 3610 s gives 3610.
  static constexpr uint64_t kDay = 1'546'214'400 * kSecondUs;  // a midnight, UTC

  // Lets the device's own live stream go again, as later cases need it to stream by itself.
  void TearDown() override { deviceStream_.letGo(); }
  static int resolution() { return world().devices().find(kDoorbell)->resolution(); }
  // The session streams live, then shows playback with the counters started again.
  void openPlayback(SessionOwner& owner) {
    // A case can open playback more than once. A stream still held from the pass before would
    // leave the new session without the live pictures waited for below.
    deviceStream_.letGo();
    owner.session->start();
    ASSERT_TRUE(waitUntil([&] { return owner.shown >= 3; }, 30000));
    // Held only once live pictures have come. From here on the frames on the stream are those the
    // case sends, so they can be counted exactly.
    deviceStream_.hold();
    owner.session->setIsPlayback(true);
    // Starting the counters again makes the next frame the first of a play, and that one is
    // counted but not drawn. Every expected picture count below is therefore one less than the
    // frames sent.
    owner.session->loops().resetPlayCounts();
    auto* mode = &owner.session->historyPlayback();
    // Queued to context_, so the lists are filled in the thread that also reads them and not where
    // the frames are handled. context_ is declared after the lists and is destroyed before them,
    // which cuts the connections while the lists still exist.
    QObject::connect(
        mode, &HistoryPlaybackMode::playbackSecond, &context_,
        [this](int second) { seconds.push_back(second); }, Qt::QueuedConnection);
    QObject::connect(
        mode, &HistoryPlaybackMode::wentBack, &context_,
        [this](quint64 play) { wentBack.push_back(play); }, Qt::QueuedConnection);
  }
  std::vector<int> seconds;
  std::vector<quint64> wentBack;

 private:
  QObject context_;
  HeldDeviceStream deviceStream_;
};

// Frames of the window are drawn, never the first after the counters start again; one past the
// window's end is dropped uncounted; one whose second goes back stops playback.
TEST_F(SessionPlayback, FramesOfTheWindowAreDrawnAndTimeGoingBackStops) {
  SessionOwner owner;
  ASSERT_NO_FATAL_FAILURE(openPlayback(owner));
  auto& mode = owner.session->historyPlayback();
  const uint64_t windowEnd = kDay + 3620 * kSecondUs;
  mode.setPlaybackState(HistoryPlaybackMode::kPlaying);
  // The first argument is the end of the window, the second turns a frame's time into the second
  // to report. The window closes at second 3620 here.
  mode.play(windowEnd, [](uint64_t timeUs) { return int(timeUs / kSecondUs % 86400); });
  const int shownBefore = owner.shown;

  // Begins 100 ms into second 3610, and the next two frames still fall into the same second, which
  // is why 3610 is expected three times.
  devsim::DeviceVideoStream video(resolution(), kDay + 3610 * kSecondUs + 100'000);
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 3));
  ASSERT_TRUE(waitUntil([&] { return seconds.size() == 3; }));
  EXPECT_EQ(seconds, (std::vector<int>{3610, 3610, 3610}));
  EXPECT_EQ(owner.session->loops().playVideoCount(), 3);
  EXPECT_EQ(mode.picturesShown(), 2);
  // A lower bound only, since the owner's count also takes in pictures of the live stream;
  // picturesShown() above is the exact one.
  EXPECT_GE(owner.shown, shownBefore + 2);
  EXPECT_FALSE(owner.shownOnMain);
  EXPECT_EQ(mode.playbackLastTime(), 3610u);

  // Its time is exactly the end of the window, which shows that the end no longer belongs to it.
  // The ordinary frame sent after it proves by its arrival that this one has been dealt with, so a
  // count of 4 and not 5 means it was dropped.
  devsim::DeviceVideoStream pastTheEnd(resolution(), windowEnd);
  ASSERT_NO_FATAL_FAILURE(sendFrames(pastTheEnd, 1));
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 1));
  ASSERT_TRUE(waitUntil([&] { return seconds.size() == 4; }));
  EXPECT_EQ(owner.session->loops().playVideoCount(), 4) << "the frame past the window was counted";
  EXPECT_EQ(mode.picturesShown(), 3);

  // Second 3600 after 3610 is a step back. Playback stops, the last time returns to 0 and no
  // second is reported for this frame; wentBack carries the number of the play it belongs to.
  devsim::DeviceVideoStream earlier(resolution(), kDay + 3600 * kSecondUs);
  ASSERT_NO_FATAL_FAILURE(sendFrames(earlier, 1));
  ASSERT_TRUE(waitUntil([&] { return !wentBack.empty(); }));
  EXPECT_EQ(wentBack, std::vector<quint64>{mode.plays()});
  EXPECT_EQ(mode.playbackState(), HistoryPlaybackMode::kStopped);
  EXPECT_EQ(mode.playbackLastTime(), 0u);
  EXPECT_EQ(seconds.size(), 4u);
  // Remembered after the stop. The two frames that follow lie inside the window, so only the
  // stopped state can keep the count where it is.
  const int counted = owner.session->loops().playVideoCount();
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 2));
  quietFor(300);  // two frames' hop over loopback
  EXPECT_EQ(owner.session->loops().playVideoCount(), counted) << "played after the stop";
  EXPECT_EQ(seconds.size(), 4u);
}

// A play of today while the live stream runs on: live frames still on their way, a key frame among
// them, have times inside the window, yet the recording plays from its own first second on,
// whether the device's answer overtook that key frame or has not come.
TEST_F(SessionPlayback, LiveFramesStillArrivingAfterAPlayOfTodayAreNotTheRecordings) {
  for (const bool answerFirst : {true, false}) {
    SCOPED_TRACE(answerFirst ? "answer before the live key frame" : "no answer");
    SessionOwner owner;
    ASSERT_NO_FATAL_FAILURE(openPlayback(owner));
    // The lists belong to the fixture and outlive the first pass, so they are emptied for the
    // second owner.
    seconds.clear();
    wentBack.clear();
    auto& mode = owner.session->historyPlayback();
    // Second 50000 lies inside the window that ends at 86400 and after the recording's 3610. A
    // live frame taken for the recording would thus be accepted, and the recording's first frame
    // would then look like time going back.
    devsim::DeviceVideoStream live(resolution(), kDay + 50'000 * kSecondUs);
    ASSERT_NO_FATAL_FAILURE(sendFrames(live, 1));
    // Read before the second frame is sent, so it is that frame's own time and can be waited for
    // exactly.
    const uint64_t lastLiveUs = live.nextTimeUs();
    ASSERT_NO_FATAL_FAILURE(sendFrames(live, 1));
    // The live stream has been seen flowing when the play goes out.
    ASSERT_TRUE(waitUntil([&] { return mode.streamTimeUs() == lastLiveUs; }));
    mode.setPlaybackState(HistoryPlaybackMode::kPlaying);
    mode.play(kDay + 86400 * kSecondUs,
              [](uint64_t timeUs) { return int(timeUs / kSecondUs % 86400); });
    ASSERT_NO_FATAL_FAILURE(sendFrames(live, 1));
    // Hands the device's reply to the session directly, with no data. It arrives between the last
    // plain live frame and the live key frame, so the answer alone must not make that key frame
    // count as the start of the recording.
    if (answerFirst) owner.session->didRevData(nullptr, 0, devlink::CommandCodeStartPlaybackReply);
    // A new stream that carries on at the live stream's next time, so that the key frame is out of
    // place only by its origin and not by its time.
    devsim::DeviceVideoStream liveKeyFrame(resolution(), live.nextTimeUs());
    ASSERT_NO_FATAL_FAILURE(sendFrames(liveKeyFrame, 2));

    devsim::DeviceVideoStream recording(resolution(), kDay + 3610 * kSecondUs);
    ASSERT_NO_FATAL_FAILURE(sendFrames(recording, 3));
    // Also ends when playback stopped early, so a mix-up is reported by the next check instead of
    // by a timeout.
    ASSERT_TRUE(waitUntil([&] { return seconds.size() == 3 || !wentBack.empty(); }));
    EXPECT_TRUE(wentBack.empty()) << "a live frame was taken for the recording's";
    // Both the number and the values matter: a live frame that got through would have added a
    // 50000 to the list.
    EXPECT_EQ(seconds, (std::vector<int>{3610, 3610, 3610}));
    EXPECT_EQ(mode.playbackState(), HistoryPlaybackMode::kPlaying);
    EXPECT_EQ(mode.playbackLastTime(), 3610u);
  }
}

// The relay's frames reach main, which only queues them: they are drawn off main. Leaving
// playback drops what is still queued.
TEST_F(SessionPlayback, RelayFramesGoThroughTheQueueAndLeavingDropsWhatWaits) {
  SessionOwner owner;
  ASSERT_NO_FATAL_FAILURE(openPlayback(owner));
  auto& mode = owner.session->historyPlayback();
  const int64_t pictures = mode.picturesShown();
  devsim::DeviceVideoStream video(resolution());
  // Passes the next frame to the session as the relay's video data, bypassing the P2P stream.
  auto relayFrame = [&] {
    const auto frame = video.nextRelayFrame();
    owner.session->didRevH264Data(frame.payload.data(), int(frame.payload.size()));
  };
  for (int i = 0; i < 5; ++i) relayFrame();
  // Five frames give four pictures, as the first after the counters started again is not drawn.
  ASSERT_TRUE(waitUntil([&] { return mode.picturesShown() == pictures + 4; }));
  EXPECT_FALSE(owner.shownOnMain);
  EXPECT_TRUE(seconds.empty()) << "a relay frame has no time";

  {
    // The queue waits at the first of three frames, at the latest, while playback is left.
    std::unique_lock writer(owner.session->loops().pictureWriter());
    // The picture lock is held while the frames are queued and playback is left, so the drawing
    // side cannot empty the queue in between.
    for (int i = 0; i < 3; ++i) relayFrame();
    owner.session->setIsPlayback(false);
  }
  owner.session->stop();
  ASSERT_TRUE(owner.waitUntilIdle());
  // Four pictures were drawn before the lock was taken, and at most one more frame may already
  // have been out of the queue when playback was left. A sixth picture would mean that a waiting
  // frame was still drawn.
  EXPECT_LE(mode.picturesShown(), pictures + 5);
}

}  // namespace
}  // namespace live::testing

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "live/session/live_session_position.h"
#include "live_fixture.h"
#include "media/my_recoder.h"
#include "platform/config.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

constexpr const char* kTokenRoute = "/v1/api/user/device/all/{uid}/token";

// The relay manager tells the session of `code` once the session is at `phase`: codes its
// relay connection cannot make, as a later one might.
struct Reported {
  int phase;
  int code;
};

struct RelayErrorCase {
  const char* name;
  devsim::RelaySwitches switches;
  std::optional<int> whileStreaming;  // once the picture shows: 0 drops the relay, else ends it
  const char* report;                 // nullptr: none
  bool reconnects;
  int endsIn;
  bool handedOver = false;  // the hand-over to a friend has begun when the relay drops
  bool relayUnreachable = false;
  std::optional<Reported> reported = {};
};

devsim::RelaySwitches fault(devsim::RelayStep at, int code) {
  devsim::RelaySwitches s;
  s.fault = devsim::RelayFault{at, code};
  return s;
}

devsim::RelaySwitches refused() {
  devsim::RelaySwitches s;
  s.refuseRegistration = true;
  return s;
}

devsim::RelaySwitches noP2PReady() {
  devsim::RelaySwitches s;
  s.p2pReady = false;
  return s;
}

void PrintTo(const RelayErrorCase& c, std::ostream* out) { *out << c.name; }

class RelayErrors : public LiveFixture, public ::testing::WithParamInterface<RelayErrorCase> {
 protected:
  void TearDown() override {
    world().relay().setSwitches(kDoorbell, {});
    LiveFixture::TearDown();
    if (config_) platform::Config::set(*config_);
    if (closed_ >= 0) ::close(closed_);
  }
  // Points the app at a loopback port that is bound but listens not: the connect is refused.
  void makeTheRelayUnreachable() {
    closed_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closed_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(closed_, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(closed_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    config_ = platform::Config::get();
    auto values = *config_;
    values.relay = {"127.0.0.1", ntohs(address.sin_port)};
    platform::Config::set(values);
    // The case's engines take their relay from the configuration as they are made.
    engines = std::make_shared<LiveEngines>(LiveEngines::Servers::configured());
    screen = std::make_shared<RecordingLiveScreen>(engines);
  }

 private:
  std::optional<platform::ConfigValues> config_;
  int closed_ = -1;
};

TEST_P(RelayErrors, LeadToATipOrAReconnectByPhase) {
  const auto& c = GetParam();
  world().relay().setSwitches(kDoorbell, c.switches);
  if (c.relayUnreachable) {
    ASSERT_NO_FATAL_FAILURE(makeTheRelayUnreachable());
  }
  open(doorbell());
  if (c.reported) {
    ASSERT_TRUE(waitUntil([&] { return position() == c.reported->phase; }));
    screen->hadDisconnectToSeverWithErrorType(c.reported->code);
  }
  if (c.whileStreaming) {
    ASSERT_TRUE(waitForPicture(2));
    screen->setIsTransfer(c.handedOver);
    if (*c.whileStreaming == 0) {
      world().relay().drop(kDoorbell);
    } else {
      world().relay().endSession(kDoorbell, *c.whileStreaming);
    }
  }
  if (c.reconnects) {
    ASSERT_TRUE(waitUntil([&] { return screen->count("p2p") == (c.whileStreaming ? 2 : 1); }));
    ASSERT_TRUE(waitForPicture(2));
  } else if (c.report) {
    ASSERT_TRUE(waitUntil([&] { return !screen->reports.empty(); }));
  } else {
    ASSERT_TRUE(waitUntil([&] { return position() == c.endsIn; }));
    quietFor(300);  // a report or a reconnect would be on its way by now
  }
  EXPECT_EQ(position(), c.endsIn);
  EXPECT_EQ(screen->count("indicator"), c.reconnects ? 1 : 0);
  if (c.report) {
    ASSERT_EQ(screen->reports.size(), 1u);
    EXPECT_EQ(screen->reports[0].title, platform::Strings::get(c.report));
    EXPECT_FALSE(screen->reports[0].getTokenError);
  } else {
    EXPECT_TRUE(screen->reports.empty());
  }
  leave();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelayErrors,
    ::testing::Values(
        // -4 while streaming: the session is opened again, from the token on.
        RelayErrorCase{"DropWhileStreaming", {}, 0, nullptr, true, LiveSessionPositionP2PConnected},
        // -4 while opening is this session's own drop, not a late one of an earlier session.
        RelayErrorCase{"DropWhileOpening", fault(devsim::RelayStep::StartAV, 0), std::nullopt,
                       "LiveViewLanguage13", false, LiveSessionPositionFailed},
        RelayErrorCase{"ResetWhileOpening",
                       fault(devsim::RelayStep::StartAV, devlink::CommandCodeSessionReset),
                       std::nullopt, nullptr, true, LiveSessionPositionP2PConnected},
        RelayErrorCase{"ResetWhileStreaming",
                       {},
                       devlink::CommandCodeSessionReset,
                       "LiveViewLanguage43",
                       false,
                       LiveSessionPositionFailed},
        RelayErrorCase{"RegistrationRefused", refused(), std::nullopt, "LiveViewLanguage12", false,
                       LiveSessionPositionFailed},
        // A refusal of a registration already accepted is an earlier session's.
        RelayErrorCase{
            "RefusalWhileOpening", noP2PReady(), std::nullopt, nullptr, false,
            LiveSessionPositionType22Received, false, false,
            Reported{LiveSessionPositionType22Received, devlink::RelayEventRegisterRefused}},
        RelayErrorCase{"ConnectFailed",
                       {},
                       std::nullopt,
                       "LiveViewLanguage14",
                       false,
                       LiveSessionPositionFailed,
                       false,
                       true},
        RelayErrorCase{"OtherCode",
                       {},
                       std::nullopt,
                       "LiveViewLanguage13",
                       false,
                       LiveSessionPositionFailed,
                       false,
                       false,
                       Reported{LiveSessionPositionP2PConnected, -3}},
        // The screen is on its way to the friend's hand-over: no tip, no reconnect.
        RelayErrorCase{
            "DropDuringTheHandOver", {}, 0, nullptr, false, LiveSessionPositionFailed, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The reconnect after a drop queues the close of the old link; the relay's 9 may come before
// that close has run, while the old link still looks open. It must not be taken for the link.
TEST_F(LiveFixture, AReconnectConnectsAgainWhileTheOldLinksCloseIsStillQueued) {
  world().relay().setSwitches(kDoorbell, {});
  open(doorbell());
  ASSERT_TRUE(waitForPicture(2));
  std::promise<void> release;
  engines->p2pQueue.async([held = release.get_future().share()] { held.wait(); });
  const size_t before = log.positions().size();
  world().relay().drop(kDoorbell);
  // The reconnect comes past the device's answer (4) to the relay's 9.
  const auto sinceDrop = [&] {
    const auto p = log.positions();
    return std::vector<int>(p.begin() + long(before), p.end());
  };
  ASSERT_TRUE(waitUntil([&] {
    const auto p = sinceDrop();
    const auto answered = std::find(p.begin(), p.end(), LiveSessionPositionType22Received);
    return answered != p.end() && answered + 1 != p.end();
  }));
  EXPECT_EQ(sinceDrop().back(), LiveSessionPositionP2PConnecting);
  release.set_value();
  EXPECT_TRUE(waitUntil([&] { return screen->count("p2p") == 2; }));
  EXPECT_TRUE(waitForPicture(2));
  leave();
}

TEST_F(LiveFixture, SessionEndSilencesTheSoundOnlyAndThePictureGoesOn) {
  world().relay().setSwitches(kDoorbell, {});
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  ASSERT_TRUE(waitUntil([&] { return audioUnit().playFlag(); }));
  world().relay().endSession(kDoorbell, devlink::CommandCodeSessionEnded);
  ASSERT_TRUE(waitUntil([&] { return !audioUnit().playFlag(); }));
  EXPECT_TRUE(waitForPicture(10));
  EXPECT_EQ(position(), LiveSessionPositionP2PConnected);
  EXPECT_TRUE(screen->reports.empty());
  // Sound stays off for the rest of this appearance.
  quietFor(500);  // sound stays off: a few of the device's 40 ms sound blocks
  EXPECT_FALSE(audioUnit().playFlag());
  leave();
}

TEST_F(LiveFixture, LeavingDuringTheTokenWaitStartsNothing) {
  world().cloud().setDelay("GET", kTokenRoute, 1500);
  const int registrations = world().relay().registrations(kDoorbell);
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return !world().cloud().requests().empty(); }));
  leave();
  quietFor(3 * 1500);  // 3x the delayed token reply
  world().cloud().setDelay("GET", kTokenRoute, 0);
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  EXPECT_TRUE(screen->reports.empty());
  EXPECT_EQ(position(), LiveSessionPositionEnded);
}

TEST_F(LiveFixture, LeavingBeforeRegistrationSendsNoCommand) {
  const size_t sent = world().relay().received(kDoorbell).size();
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return position() == LiveSessionPositionRelayConnecting; }));
  leave();
  quietFor(300);  // a loopback round trip to the relay and back
  const auto received = world().relay().received(kDoorbell);
  EXPECT_EQ(received.size(), sent);
  EXPECT_EQ(position(), LiveSessionPositionEnded);
  EXPECT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
}

class BlockedP2P : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    devsim::FaultSettings blocked;
    blocked.drop = 1.0;
    world().p2pDevice(kDoorbell)->faults().set(blocked);
  }
  void TearDown() override {
    world().p2pDevice(kDoorbell)->faults().set({});
    LiveFixture::TearDown();
  }
};

TEST_F(BlockedP2P, MainRunsOnWhileTheConnectWaitsAndAFailureIsReported) {
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return position() == LiveSessionPositionP2PConnecting; }));
  bool ran = false;
  platform::MainQueue::async([&] { ran = true; });
  ASSERT_TRUE(waitUntil([&] { return ran; }, 1000));
  EXPECT_EQ(position(), LiveSessionPositionP2PConnecting);
  // Up to 7 s of polling, then the close.
  ASSERT_TRUE(waitUntil([&] { return !screen->reports.empty(); }, 20000));
  EXPECT_EQ(screen->reports[0].title, platform::Strings::get("LiveViewLanguage24"));
  EXPECT_EQ(position(), LiveSessionPositionP2PConnecting);
  // A further 9 is ignored while the phase stays 5.
  world().relay().sendMessage(kDoorbell, devlink::CommandCodeP2PReady);
  quietFor(300);  // a loopback round trip to the relay and back
  EXPECT_EQ(position(), LiveSessionPositionP2PConnecting);
  leave();
}

TEST_F(BlockedP2P, LeavingDuringTheConnectReportsNothingAndEnds) {
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return position() == LiveSessionPositionP2PConnecting; }));
  leave();  // waits for the connect left behind to run out and the close after it
  EXPECT_EQ(position(), LiveSessionPositionEnded);
  EXPECT_TRUE(screen->reports.empty());
}

TEST_F(LiveFixture, AnEarlierDevicesLateTokenIsDroppedAndWritesOnlyItsOwnRecord) {
  std::string otherUid;
  for (const auto& d : world().cloudDevices().devices()) {
    if (d.uid != kDoorbell && world().p2pDevice(d.uid)) otherUid = d.uid;
  }
  ASSERT_FALSE(otherUid.empty());
  world().cloud().setDelay("GET", kTokenRoute, 1500);
  const int registrations = world().relay().registrations(kDoorbell);
  auto a = doorbell();
  open(a);
  ASSERT_TRUE(waitUntil([&] { return !world().cloud().requests().empty(); }));
  auto b = std::make_shared<devices::DeviceModel>();
  b->uuid = QString::fromStdString(otherUid);
  b->device = QStringLiteral("3");
  screen->setDevModel(b);
  screen->reconnectFormLoadData();
  ASSERT_TRUE(waitForPicture(3));
  ASSERT_TRUE(waitUntil([&] { return !a->deviceAccessToken.isEmpty(); }, 5000));
  quietFor(300);  // a loopback round trip to the relay and back
  world().cloud().setDelay("GET", kTokenRoute, 0);
  EXPECT_EQ(b->uuid, QString::fromStdString(otherUid));
  EXPECT_EQ(a->uuid, QString::fromLatin1(kDoorbell));
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  EXPECT_EQ(screen->count("p2p"), 1);
  leave();
}

}  // namespace
}  // namespace live::testing

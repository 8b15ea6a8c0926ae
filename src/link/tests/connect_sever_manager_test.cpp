#include "link/connect_sever_manager.h"

#include <gtest/gtest.h>

#include "link/live_room_connect_sever_manager.h"
#include "manager_fixture.h"
#include "wire/command.h"

using namespace devlink;
using platform::testing::waitUntil;

namespace {

class ConnectSeverManagerTest : public linktest::ManagerWorld {
 protected:
  void TearDown() override { manager->disConnectSeverWithSocketFd(0); }

  void connectA() {
    ASSERT_EQ(manager->connectSeverWithDevUid(kUidA, kTokenA, true), 0);
    ASSERT_TRUE(delegate->waitFor("connectSever"));
  }
  // Waits until the latest session has handed on all it ever will: its thread has ended.
  bool latestSessionFinished() {
    const auto session = relay.current();
    return session && waitUntil([&] { return session->finished(); });
  }
};

}  // namespace

TEST_F(ConnectSeverManagerTest, StreamAndRepliesReachTheDelegateOnTheRelayThread) {
  connectA();
  EXPECT_TRUE(manager->isconnected());
  EXPECT_EQ(manager->connectUID(), kUidA);
  manager->startRevVideoAndAudioData();
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeUnlock, {}), 0);
  ASSERT_TRUE(delegate->waitFor("unlocked"));
  EXPECT_EQ(delegate->trace(),
            (std::vector<std::string>{"connectSever 0", "data 22", "data 9", "connectDevice 0",
                                      "h264 4000", "h264 4000", "h264 1200", "aac 300", "h264 900",
                                      "aac 300", "unlocked 1"}));
  const auto calls = delegate->calls();
  EXPECT_EQ(calls[4].data, deviceA->stream()[0].payload);
  EXPECT_EQ(calls[6].data, deviceA->stream()[1].payload);
  for (const auto& c : calls) EXPECT_NE(c.thread, std::this_thread::get_id());
}

TEST_F(ConnectSeverManagerTest, FramesBeforeTheConnectionsFirstKeyFrameAreDropped) {
  for (int round = 0; round < 2; ++round) {
    useNewDelegate();
    connectA();
    world->relay().sendMessage(kUidA, CommandCodeRelayH264Frame, {1});
    world->relay().sendMessage(kUidA, CommandCodeRelayH264KeyFrame, {2});
    world->relay().sendMessage(kUidA, CommandCodeRelayH264Frame, {3});
    ASSERT_TRUE(delegate->waitFor("h264", 2)) << round;
    const auto calls = delegate->calls();
    EXPECT_EQ(calls[1].data, std::vector<uint8_t>{2}) << round;
    EXPECT_EQ(calls[2].data, std::vector<uint8_t>{3}) << round;
    manager->disConnectSeverWithSocketFd(0);
    ASSERT_TRUE(delegate->waitFor("disconnect"));
  }
}

TEST_F(ConnectSeverManagerTest, DisconnectLeavesTheStateToTheSessionsOneIOError) {
  connectA();
  EXPECT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
  EXPECT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
  ASSERT_TRUE(delegate->waitFor("disconnect"));
  // The manager clears its state on the relay thread once the delegate has been told.
  EXPECT_TRUE(waitUntil([&] { return !manager->isconnected() && manager->connectUID().empty(); }));
  ASSERT_TRUE(latestSessionFinished());
  EXPECT_EQ(delegate->count("disconnect"), 1u);
  EXPECT_EQ(delegate->trace().back(), "disconnect -4");
}

TEST_F(ConnectSeverManagerTest, DisconnectBeforeRegistrationClosesTheSessionAnyway) {
  ASSERT_EQ(manager->connectSeverWithDevUid(kUidA, kTokenA, true), 0);
  EXPECT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
  ASSERT_TRUE(delegate->waitFor("disconnect"));
  EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; }));
  EXPECT_TRUE(waitUntil([&] { return !manager->isconnected(); }));
  EXPECT_EQ(delegate->count("disconnect"), 1u);
}

TEST_F(ConnectSeverManagerTest, AClosedSessionsEndGoesToWhoHeardItNotToTheNextListener) {
  // A screen closes its session as it leaves, and the next one takes the link at once, before
  // the end has come back from the relay thread: that end is not the next screen's.
  for (const bool closerListens : {true, false}) {
    SCOPED_TRACE(closerListens ? "closed while listening" : "stopped listening, then closed");
    useNewDelegate();
    connectA();
    const auto closer = delegate;
    if (!closerListens) manager->setDelegate({});
    ASSERT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
    useNewDelegate();
    ASSERT_TRUE(latestSessionFinished());
    EXPECT_EQ(closer->count("disconnect"), closerListens ? 1u : 0u);
    EXPECT_TRUE(delegate->trace().empty());
    EXPECT_TRUE(waitUntil([&] { return !manager->isconnected(); }));
    // The next screen's own session ends to it.
    connectA();
    manager->disConnectSeverWithSocketFd(0);
    ASSERT_TRUE(delegate->waitFor("disconnect"));
    EXPECT_EQ(delegate->trace(), (std::vector<std::string>{"connectSever 0", "disconnect -4"}));
  }
}

TEST_F(ConnectSeverManagerTest, NoEventOfTheReplacedDeviceReachesTheNextOne) {
  // B replaces A while A streams, and at once, before A's session has even registered.
  for (const bool aStreaming : {true, false}) {
    SCOPED_TRACE(aStreaming ? "A streaming" : "A just opened");
    useNewDelegate();
    ASSERT_EQ(manager->connectSeverWithDevUid(kUidA, kTokenA, true), 0);
    const auto sessionA = relay.current();
    ASSERT_TRUE(sessionA);
    if (aStreaming) {
      ASSERT_TRUE(delegate->waitFor("connectSever"));
      manager->startRevVideoAndAudioData();
      // All of A's stream first: what comes after the mark is the replacement's doing only.
      ASSERT_TRUE(delegate->waitFor("aac", 2));
    }
    ASSERT_EQ(manager->connectSeverWithDevUid(kUidB, kTokenB, true), 0);
    // Taken once the replacement is made: what A handed on before it (its registration, on a
    // slow machine even when just opened) lies before the mark.
    const auto mark = delegate->calls().size();
    const auto registered = delegate->count("connectSever");
    world->relay().sendMessage(kUidA, CommandCodeRelayAACFrame, {0xA});
    ASSERT_TRUE(delegate->waitFor("connectSever", registered + 1));
    EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetResolution, {}), 0);
    ASSERT_TRUE(waitUntil([&] { return delegate->trace().back() == "data 139"; }));
    // A's session is gone by now, and its end went nowhere.
    ASSERT_TRUE(waitUntil([&] { return sessionA->finished(); }));
    ASSERT_TRUE(waitUntil([&] { return world->relay().openConnections() == 1; }));
    const auto calls = delegate->calls();
    std::vector<std::string> after;
    for (std::size_t i = mark; i < calls.size(); ++i) {
      after.push_back(calls[i].op + " " + std::to_string(calls[i].value));
    }
    EXPECT_EQ(after, (std::vector<std::string>{"connectSever 0", "data 139"}));
    EXPECT_EQ(manager->connectUID(), kUidB);
    manager->disConnectSeverWithSocketFd(0);
    ASSERT_TRUE(delegate->waitFor("disconnect"));
    ASSERT_TRUE(latestSessionFinished());
    EXPECT_EQ(delegate->count("disconnect"), 1u);
  }
}

TEST_F(ConnectSeverManagerTest, ServerEndClosesTheSessionAndNeedsNoDisconnect) {
  for (int code : {CommandCodeSessionEnded, CommandCodeSessionReset}) {
    useNewDelegate();
    connectA();
    world->relay().endSession(kUidA, code);
    ASSERT_TRUE(delegate->waitFor("disconnect"));
    EXPECT_EQ(delegate->trace().back(), "disconnect " + std::to_string(code));
    // The manager clears its state on the relay thread once the delegate has been told.
    EXPECT_TRUE(waitUntil([&] { return !manager->isconnected(); }));
    EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; }));
    EXPECT_EQ(manager->sendDataWithCmd(CommandCodeUnlock, {}), RelaySession::NotRegistered);
    manager->disConnectSeverWithSocketFd(0);
    ASSERT_TRUE(latestSessionFinished());
    EXPECT_EQ(delegate->count("disconnect"), 1u);
  }
}

TEST_F(ConnectSeverManagerTest, MessageCodesAreNeverTakenForEvents) {
  connectA();
  world->relay().sendMessage(kUidA, 0, {7});
  world->relay().sendMessage(kUidA, 1, {8});
  world->relay().sendMessage(kUidA, CommandCodeUnlockReply);
  world->relay().sendMessage(kUidA, CommandCodeUnlockReply, {0});
  ASSERT_TRUE(delegate->waitFor("unlocked", 2));
  EXPECT_EQ(delegate->trace(), (std::vector<std::string>{"connectSever 0", "data 0", "data 1",
                                                         "unlocked 0", "unlocked 0"}));
}

TEST_F(ConnectSeverManagerTest, SendsReportRefusalAndMissingSession) {
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeUnlock, {}), RelaySession::NotRegistered);
  connectA();
  EXPECT_EQ(manager->sendDataWithCmd(300, {}), RelaySession::Refused);
  const std::vector<uint8_t> over(993);
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeLockPackage, over), RelaySession::Refused);
  // A refused connect leaves the running session as it was.
  EXPECT_EQ(manager->connectSeverWithDevUid(std::string(100, 'U'), kTokenA, true), -1);
  EXPECT_TRUE(manager->isconnected());
  EXPECT_EQ(manager->connectUID(), kUidA);
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
  ASSERT_TRUE(delegate->waitFor("data"));
}

TEST_F(ConnectSeverManagerTest, ReplacedSessionsOwnerNeitherSendsOnNorClosesTheNewOne) {
  connectA();
  // The live view takes the relay over for another device.
  auto live = std::make_shared<LiveRoomConnectSeverManager>(relay);
  auto liveDelegate = std::make_shared<linktest::RecordingDelegate>();
  ASSERT_EQ(live->connectSever(kUidB, kTokenB, true), 0);
  live->setDelegate(std::static_pointer_cast<LiveRoomConnectSeverManagerDelegate>(liveDelegate));
  ASSERT_TRUE(liveDelegate->waitFor("connectSever"));
  ASSERT_TRUE(delegate->waitFor("disconnect"));

  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeUnlock, {}), RelaySession::NotRegistered);
  manager->startRevVideoAndAudioData();
  EXPECT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
  EXPECT_EQ(live->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
  ASSERT_TRUE(liveDelegate->waitFor("data"));
  EXPECT_EQ(liveDelegate->trace(), (std::vector<std::string>{"connectSever 0", "data 115"}));
  EXPECT_TRUE(live->isConnected());
  EXPECT_EQ(world->relay().received(kUidB).size(), 1u) << "only the live view's own command";
  EXPECT_EQ(deviceB->unlockCount(), 0);
  live->close();
  live->disconnectSever();
}

#include "link/live_room_connect_sever_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/main_queue.h"
#include "recording_delegate.h"
#include "relay_fixture.h"
#include "wire/command.h"

using namespace devlink;
using linktest::RecordingDelegate;
using platform::testing::drainMainQueue;
using platform::testing::waitOffMain;
using platform::testing::waitUntil;

namespace {

class LiveRoomTest : public linktest::RelayWorld {
 protected:
  void SetUp() override {
    RelayWorld::SetUp();
    manager = std::make_shared<LiveRoomConnectSeverManager>(relay);
    delegate = std::make_shared<RecordingDelegate>();
  }
  void TearDown() override {
    manager->close();
    manager->disconnectSever();
  }
  void connect(const char* uid, const char* token) {
    ASSERT_EQ(manager->connectSever(uid, token, true), 0);
    manager->setDelegate(std::static_pointer_cast<LiveRoomConnectSeverManagerDelegate>(delegate));
  }

  AccessData relay;
  std::shared_ptr<LiveRoomConnectSeverManager> manager;
  std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace

TEST_F(LiveRoomTest, EventsArriveOnTheMainThreadInOrderWithTheirOwnBytes) {
  // Many frames back to back: the relay reuses its buffer long before main runs.
  std::vector<devsim::DeviceMessage> frames{{CommandCodeRelayH264KeyFrame, {0xAA, 1}}};
  for (int i = 0; i < 200; ++i) {
    frames.push_back(
        {CommandCodeRelayH264Frame, std::vector<uint8_t>(500, static_cast<uint8_t>(i))});
  }
  deviceA->setStream(frames);
  connect(kUidA, kTokenA);
  ASSERT_TRUE(delegate->waitFor("connectSever"));
  EXPECT_TRUE(manager->isConnected());
  manager->startRevVideoAndAudioData();
  ASSERT_TRUE(delegate->waitFor("h264", 2 + 200));
  const auto calls = delegate->calls();
  EXPECT_EQ(delegate->trace()[0], "connectSever 0");
  EXPECT_EQ(delegate->trace()[3], "connectDevice 0");
  for (const auto& c : calls) EXPECT_EQ(c.thread, std::this_thread::get_id());
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(calls[6 + i].data, frames[1 + i].payload) << i;
  }
}

TEST_F(LiveRoomTest, CloseDropsEventsAlreadyQueued) {
  connect(kUidA, kTokenA);
  ASSERT_TRUE(delegate->waitFor("connectSever"));
  manager->startRevVideoAndAudioData();
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
  // Off the main loop, so whatever the session brings stays queued for main: the stream, the
  // battery reply and the server's end behind them. Once the relay has the battery request it
  // has sent the stream; the end follows it on the same connection, and the session finishes
  // only once it has read and handed on all of it.
  const auto session = relay.current();
  ASSERT_TRUE(session);
  ASSERT_TRUE(waitOffMain([&] { return world->relay().received(kUidA).size() >= 2; }));
  ASSERT_TRUE(world->relay().endSession(kUidA, CommandCodeSessionEnded));
  ASSERT_TRUE(waitOffMain([&] { return session->finished(); }));
  manager->close();
  manager->disconnectSever();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(delegate->trace(), std::vector<std::string>{"connectSever 0"});
}

TEST_F(LiveRoomTest, NoEventOfTheReplacedDeviceReachesTheNextOne) {
  // B replaces A while A streams, and at once, before A's session has even registered.
  for (const bool aStreaming : {true, false}) {
    SCOPED_TRACE(aStreaming ? "A streaming" : "A just opened");
    delegate = std::make_shared<RecordingDelegate>();
    connect(kUidA, kTokenA);
    const auto sessionA = relay.current();
    ASSERT_TRUE(sessionA);
    if (aStreaming) {
      ASSERT_TRUE(delegate->waitFor("connectSever"));
      manager->startRevVideoAndAudioData();
    }
    delegate = std::make_shared<RecordingDelegate>();
    connect(kUidB, kTokenB);
    ASSERT_TRUE(delegate->waitFor("connectSever"));
    EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
    ASSERT_TRUE(delegate->waitFor("data"));
    // A's session is gone by now, and its end went nowhere.
    ASSERT_TRUE(waitUntil([&] { return sessionA->finished(); }));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(delegate->trace(), (std::vector<std::string>{"connectSever 0", "data 115"}));
    EXPECT_EQ(manager->connectUID(), kUidB);
    manager->disconnectSever();
    ASSERT_TRUE(delegate->waitFor("disconnect"));
  }
}

TEST_F(LiveRoomTest, DisconnectClosesTheSessionInAnyPhaseAndItsEndStillArrives) {
  connect(kUidA, kTokenA);
  EXPECT_EQ(manager->disconnectSever(), 0);
  ASSERT_TRUE(delegate->waitFor("disconnect"));
  EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; }));
  EXPECT_FALSE(manager->isConnected());
  EXPECT_EQ(manager->connectUID(), "");
  EXPECT_EQ(delegate->count("disconnect"), 1u);
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), RelaySession::NotRegistered);
}

TEST_F(LiveRoomTest, ServerEndIsReportedOnceAndClosesTheSession) {
  connect(kUidA, kTokenA);
  ASSERT_TRUE(delegate->waitFor("connectSever"));
  world->relay().endSession(kUidA, CommandCodeSessionEnded);
  ASSERT_TRUE(delegate->waitFor("disconnect"));
  EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; }));
  EXPECT_FALSE(manager->isConnected());
  manager->disconnectSever();
  const auto session = relay.current();
  ASSERT_TRUE(session);
  ASSERT_TRUE(waitUntil([&] { return session->finished(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(delegate->trace(), (std::vector<std::string>{"connectSever 0", "disconnect 23"}));
}

/*
 * Runs the device connection manager against a simulated device on loopback and checks what its
 * delegate is told and in which order. The fixture leaves each test with one open link, so every
 * expected trace begins with the connectDevice report of that setup. The device side is driven and
 * observed through device(): its messages, raw bytes, received commands and open connections.
 * Replies and closes happen on other threads, so the tests wait for them instead of reading once.
 */
#include <gtest/gtest.h>

#include "lan_device.h"
#include "link/connect_sever_manager.h"
#include "manager_fixture.h"
#include "wire/command.h"

using namespace devlink;
using platform::testing::waitUntil;

namespace {

class LanLinkTest : public linktest::ManagerWorld {
 protected:
  void SetUp() override {
    ManagerWorld::SetUp();
    device().device().setStream(devsim::SimulatedDevice::patternStream());
    ASSERT_EQ(manager->connectToDeviceWithDesIP("127.0.0.1"), 0);
    ASSERT_TRUE(delegate->waitFor("connectDevice"));
    // The delegate's report and the device's count come from the two ends of the connection, so
    // both have to settle before a test may rely on either.
    ASSERT_TRUE(waitUntil([&] { return device().openConnections() == 1; }));
  }

  devsim::LanDevice& device() { return world->lanDevice(); }
};

}  // namespace

TEST_F(LanLinkTest, FramesAreMappedAsOnTheRelayAndCommandsAnswered) {
  manager->startRevVideoAndAudioData();
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
  // The battery reply follows the stream, so once it is here all five frames have been reported
  // too.
  ASSERT_TRUE(waitUntil([&] { return delegate->count("data") == 1; }));
  const auto stream = device().device().stream();
  EXPECT_EQ(delegate->trace(),
            (std::vector<std::string>{"connectDevice 0", "h264 4000", "h264 1200", "aac 300",
                                      "h264 900", "aac 300", "data 115"}));
  // Call 0 is the connect report, so call 2 is the stream's second message, stream[1], the one of
  // 1200 bytes.
  EXPECT_EQ(delegate->calls()[2].data, stream[1].payload);
  for (const auto& c : delegate->calls()) EXPECT_NE(c.thread, std::this_thread::get_id());
}

TEST_F(LanLinkTest, CodeZeroCarriesItsPayloadAndEmptyMessagesAreSkipped) {
  device().sendMessage(0, {1, 2, 3, 4, 5, 6, 7, 8});
  device().sendMessage(CommandCodeRelayNotice);
  device().sendMessage(CommandCodeUnlockReply, {1});
  // The unlock reply was sent last: when it is reported, the two messages before it have been
  // dealt with.
  ASSERT_TRUE(delegate->waitFor("unlocked"));
  EXPECT_EQ(delegate->trace(),
            (std::vector<std::string>{"connectDevice 0", "data 0", "unlocked 1"}));
  EXPECT_EQ(delegate->calls()[1].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(LanLinkTest, BadLengthClosesTheLink) {
  // Only a header is sent and no payload follows, so the link has to close on the length alone.
  for (int32_t len : {-8, 100001}) {
    ASSERT_TRUE(waitUntil([&] { return device().openConnections() == 1; }));
    const auto header = Command{CommandCodeRelayH264Frame, len}.encode();
    device().sendRaw({header.begin(), header.end()});
    ASSERT_TRUE(delegate->waitFor("lanDisconnect")) << len;
    EXPECT_FALSE(lan.isConnected());
    ASSERT_TRUE(waitUntil([&] { return device().openConnections() == 0; }));
    // With the old delegate, the second round would find the first round's lanDisconnect and pass
    // at once.
    useNewDelegate();
    ASSERT_EQ(manager->connectToDeviceWithDesIP("127.0.0.1"), 0);
    ASSERT_TRUE(delegate->waitFor("connectDevice"));
  }
}

TEST_F(LanLinkTest, DisconnectStopsTheStreamFirst) {
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeUnlock, {}), 0);
  ASSERT_TRUE(delegate->waitFor("unlocked"));
  EXPECT_EQ(manager->disConnectSeverWithSocketFd(0), 0);
  ASSERT_TRUE(delegate->waitFor("lanDisconnect"));
  ASSERT_TRUE(waitUntil([&] { return device().openConnections() == 0; }));
  const auto received = device().received();
  // The unlock, then the stop command that the disconnect itself sent before closing.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].cmd, CommandCodeLocalStopAV);
  EXPECT_EQ(lan.writeWithCmd(CommandCodeUnlock), LocalConnectionManager::NotConnected);
}

TEST_F(LanLinkTest, ANewConnectDropsTheOldLinkSilently) {
  ASSERT_EQ(manager->connectToDeviceWithDesIP("127.0.0.1"), 0);
  ASSERT_TRUE(delegate->waitFor("connectDevice", 2));
  ASSERT_TRUE(waitUntil([&] { return device().openConnections() == 1; }));
  // The new link's reply comes through the same queues after any report of the old one.
  EXPECT_EQ(manager->sendDataWithCmd(CommandCodeGetBattery, {}), 0);
  ASSERT_TRUE(delegate->waitFor("data"));
  EXPECT_EQ(delegate->count("lanDisconnect"), 0u);
  EXPECT_EQ(manager->connectToDeviceWithDesIP("not an address"), -1);
  EXPECT_EQ(lan.writeWithCmd(70000), LocalConnectionManager::Refused);
}

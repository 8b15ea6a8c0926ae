/*
 * Checks both directions of a live session over the simulated relay: the exact bytes of each
 * command the screen sends, and what the screen does with the device's replies. The tests open the
 * doorbell's screen and wait for the session to reach a known point before they act. The sending
 * test then compares the relay's log, while the reply tests push device messages in and read the
 * screen's recorded hooks and reports. The relay's log holds more than one session's messages, so
 * new ones are told apart by a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "link/relay_session.h"
#include "live/session/live_session_position.h"
#include "live_fixture.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// The commands as they reached the relay, compared with their bytes as written out here.
TEST_F(LiveFixture, CommandsGoOutOnTheRelayWithTheirBytes) {
  // Counts rather than looks for a start, since the log may already hold one from an earlier
  // session.
  const auto starts = [&] {
    const auto received = world().relay().received(kDoorbell);
    return std::count_if(received.begin(), received.end(),
                         [](const auto& m) { return m.cmd == devlink::CommandCodeStartAV; });
  };
  const auto startsBefore = starts();
  open(doorbell());
  // This session's 20 has reached the relay, so only the commands below follow it.
  ASSERT_TRUE(waitUntil([&] { return starts() > startsBefore; }));
  // Everything from this index on belongs to the seven sends below.
  const size_t before = world().relay().received(kDoorbell).size();
  EXPECT_EQ(screen->sendBatteryInstruction(), 0);
  EXPECT_EQ(screen->sendUnlockInstruction(), 0);
  EXPECT_EQ(screen->sendSetResolutionInstruction(2), 0);
  EXPECT_EQ(screen->sendGetResolutionInstruction(), 0);
  EXPECT_EQ(screen->sendStopPlaybackInstruction(), 0);
  EXPECT_EQ(screen->sendPlaybackVideoDataInstruction(0x0102030405060708, 0x1112131415161718), 0);
  EXPECT_EQ(screen->sendPlaybackVideoListInstruction(0x0102030405060708, 0x1112131415161718), 0);
  // At least seven, not exactly: an extra command would still end the wait and then fail the
  // comparison.
  ASSERT_TRUE(waitUntil([&] { return world().relay().received(kDoorbell).size() >= before + 7; }));
  const auto received = world().relay().received(kDoorbell);
  const std::vector<devsim::DeviceMessage> sent(received.begin() + long(before), received.end());
  // Both times go out as 64-bit little-endian values, start first: 0x0102030405060708 becomes 8,
  // 7, ... 1.
  const std::vector<uint8_t> times = {8,    7,    6,    5,    4,    3,    2,    1,
                                      0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11};
  // The 16 bytes of times are padded with 12 zeros to 28.
  std::vector<uint8_t> record = times;
  record.resize(28, 0);
  // The list request carries the same 16 bytes and 8 more, 24 in all.
  std::vector<uint8_t> list = times;
  list.insert(list.end(), {50, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(
      sent,
      (std::vector<devsim::DeviceMessage>{
          {114, {}}, {100, {}}, {134, {2, 0}}, {138, {}}, {120, {}}, {118, record}, {116, list}}));
  leave();
}

TEST_F(LiveFixture, SendsWithoutASessionAreNotRegistered) {
  screen->severManager()->close();
  EXPECT_EQ(screen->sendBatteryInstruction(), devlink::RelaySession::NotRegistered);
}

TEST_F(LiveFixture, RepliesReachTheirHooksAndLowPowerIsReported) {
  open(doorbell());
  ASSERT_TRUE(waitForStreamRequested());
  auto& relay = world().relay();
  // An empty payload must still reach its hook, and 0xFF is read as a signed byte, so it arrives
  // as -1.
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetBatteryReply, {});
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetBatteryReply, {0xFF});
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetResolutionReply, {});
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetResolutionReply, {2});
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetPlaybackListReply, std::vector<uint8_t>(29));
  relay.sendMessage(kDoorbell, devlink::CommandCodeUnlockReply, {1});
  // Seven replies go in but six hooks are expected: this one leaves no entry.
  relay.sendMessage(kDoorbell, devlink::CommandCodeSetResolutionReply, {1});
  // The stream's own P2P connect may report in between; only the replies are compared.
  auto replies = [&] {
    // Works on a copy, so the screen's own record stays whole.
    auto hooks = screen->hooks;
    std::erase(hooks, std::string("p2p"));
    return hooks;
  };
  ASSERT_TRUE(waitUntil([&] { return replies().size() >= 6; }));
  quietFor(100);  // no reply beyond the six asked for
  EXPECT_EQ(replies(), (std::vector<std::string>{"battery empty", "battery -1", "resolution empty",
                                                 "resolution 2", "list 29", "unlock 1"}));
  EXPECT_FALSE(screen->isLowPower());
  ASSERT_EQ(screen->reports.size(), 1u);
  EXPECT_EQ(screen->reports[0].title, platform::Strings::get("LiveViewLanguage41"));
  EXPECT_EQ(screen->reports[0].message, platform::Strings::get("LiveViewLanguage42"));
  leave();
}

TEST_F(LiveFixture, ABusyDeviceNamesTheOtherUserAsAnArgumentOnly) {
  open(doorbell());
  ASSERT_TRUE(waitForStreamRequested());
  // The name is shown as it came, format specifiers included. A number, an array or text that is
  // not JSON gives an empty name, so the title starts with the space.
  const std::vector<std::pair<std::string, QString>> cases = {
      {R"({"username":"ann"})", QStringLiteral("ann")},
      {R"({"username":"%@ %s %n"})", QStringLiteral("%@ %s %n")},
      {R"({"username":7})", QString()},
      {R"(["ann"])", QString()},
      {"not json", QString()},
  };
  for (const auto& [payload, name] : cases) {
    world().relay().sendMessage(kDoorbell, devlink::CommandCodeDeviceBusy,
                                {payload.begin(), payload.end()});
  }
  // Reports are matched to cases by index, so they have to arrive in the order sent.
  ASSERT_TRUE(waitUntil([&] { return screen->reports.size() == cases.size(); }));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(screen->reports[i].title,
              cases[i].second + QStringLiteral(" is watching this device"))
        << cases[i].first;
    EXPECT_FALSE(screen->reports[i].getTokenError);
  }
  leave();
}

}  // namespace
}  // namespace live::testing

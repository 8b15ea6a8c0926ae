/*
 * Runs one AccessData against the fixture's relay and checks whose callback hears which event as
 * sessions are replaced, refused, stopped and ended. A session takes init, then start; its
 * registration arrives later through the callback given to init, so the tests wait on an EventLog
 * before they send. Two logs with two uids show that a session's events stay with the callback it
 * was opened with.
 */
#include "link/access_data.h"

#include <gtest/gtest.h>

#include "relay_fixture.h"
#include "wire/command.h"

using namespace devlink;
using linktest::EventLog;
using platform::testing::waitUntil;

namespace {

class AccessDataTest : public linktest::RelayWorld {
 protected:
  AccessData relay;  // its own instance: the test owns its workers' lifetime
};

}  // namespace

TEST_F(AccessDataTest, NextStartEndsThePreviousSessionWhoseEventsStayWithItsOpener) {
  EventLog a, b;
  ASSERT_EQ(relay.init(kUidA, kTokenA, a.callback()), 0);
  ASSERT_GT(relay.start(), 0);
  ASSERT_TRUE(a.waitForState(RelayEventRegistered));
  ASSERT_EQ(relay.startAV(), 0);
  // The registration and at least three events set off by startAV, so the replacement below hits a
  // session that is already streaming.
  ASSERT_TRUE(a.waitForCount(4));

  ASSERT_EQ(relay.init(kUidB, kTokenB, b.callback()), 0);
  ASSERT_GT(relay.start(), 0);
  // No stop was called: starting B's session is what ends A's.
  ASSERT_TRUE(a.waitForState(RelayEventIOError));
  ASSERT_TRUE(b.waitForState(RelayEventRegistered));
  EXPECT_EQ(relay.sendCmdData(CommandCodeGetBattery, {}), 0);
  ASSERT_TRUE(b.waitForCount(2));

  EXPECT_EQ(a.states(), (std::vector<int>{RelayEventRegistered, RelayEventIOError}));
  EXPECT_EQ(b.states(), std::vector<int>{RelayEventRegistered});
  EXPECT_EQ(b.messageCodes(), std::vector<int>{CommandCodeGetBatteryReply});
  EXPECT_EQ(world->relay().received(kUidA).size(), 1u);  // the start of the stream only
  EXPECT_EQ(world->relay().received(kUidB).size(), 1u);

  ASSERT_EQ(relay.stop(), 0);
  ASSERT_TRUE(b.waitForState(RelayEventIOError));
  EXPECT_EQ(b.states(), (std::vector<int>{RelayEventRegistered, RelayEventIOError}));
  EXPECT_EQ(a.states().size(), 2u);
}

TEST_F(AccessDataTest, SendsFailWithoutARegisteredSession) {
  EXPECT_EQ(relay.startAV(), RelaySession::NotRegistered);
  EXPECT_EQ(relay.start(), -1);  // no init yet
  EventLog log;
  ASSERT_EQ(relay.init(kUidA, "wrong", log.callback()), 0);
  relay.start();
  ASSERT_TRUE(log.waitForState(RelayEventRegisterRefused));
  EXPECT_EQ(relay.sendCmdData(CommandCodeUnlock, {}), RelaySession::NotRegistered);
  // 300 does not fit a device command's single byte, and that is reported ahead of the missing
  // registration.
  EXPECT_EQ(relay.sendCmdData(300, {}), RelaySession::Refused);
  EXPECT_EQ(relay.stop(), 0);
}

// The app's end: the session under way ends without a report to its opener, its worker is
// joined, and no start opens another.
TEST_F(AccessDataTest, EndJoinsTheWorkersWithoutAReportAndStartsNoMore) {
  EventLog log;
  ASSERT_EQ(relay.init(kUidA, kTokenA, log.callback()), 0);
  ASSERT_GT(relay.start(), 0);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  relay.end();
  // Read without waiting, because end() has joined the worker and nothing can be added to the log.
  EXPECT_EQ(log.states(), std::vector<int>{RelayEventRegistered});
  EXPECT_EQ(relay.current(), nullptr);
  EXPECT_EQ(relay.start(), -1);
  EXPECT_EQ(relay.startAV(), RelaySession::NotRegistered);
}

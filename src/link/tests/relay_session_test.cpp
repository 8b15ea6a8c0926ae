/*
 * Runs relay sessions against the simulated relay and checks how they start, what they report,
 * what they send and how they end. A session's run() occupies a worker thread while the test
 * thread sends, stops and reads the event log. The usual order is to open, wait for the registered
 * state, act, wait for a count of events or for finished(), and then compare, because reports
 * arrive from the other thread. Two tests need no relay: they look at the registration message and
 * at the length limits of the credentials.
 */
#include "link/relay_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "link/access_data.h"
#include "platform/config.h"
#include "relay_fixture.h"
#include "wire/command.h"

using namespace devlink;
using linktest::EventLog;
using platform::testing::waitUntil;

namespace {

class RelaySessionTest : public linktest::RelayWorld {
 protected:
  // Opens a session on its own worker thread, joined at the end of the test.
  std::shared_ptr<RelaySession> open(const std::string& uid, const std::string& token,
                                     EventLog& log) {
    return openTo(platform::Config::get().relay, uid, token, log.callback());
  }
  std::shared_ptr<RelaySession> openTo(platform::Endpoint server, const std::string& uid,
                                       const std::string& token, AccessDataCallback cb) {
    auto session = RelaySession::create(std::move(server), uid, token, std::move(cb));
    // The lambda holds its own shared_ptr, so the session stays alive until run() returns even if
    // the test has let go of it.
    workers_.emplace_back([session] { session->run(); });
    return session;
  }
  // Destroying a std::thread that is still joinable ends the process, hence the join. It waits
  // without a limit, so a test must have brought its sessions to an end before it returns.
  void TearDown() override {
    for (auto& w : workers_) {
      if (w.joinable()) w.join();
    }
  }
  // Stops the session and waits for its worker to end.
  static void end(const std::shared_ptr<RelaySession>& s) {
    s->stop();
    // The log a callback writes to is usually local to the test body, while workers are joined
    // later in TearDown, so the wait belongs here. A failed ASSERT leaves this helper but not the
    // calling test.
    ASSERT_TRUE(waitUntil([&] { return s->finished(); }));
  }

  std::vector<std::thread> workers_;
};

}  // namespace

TEST_F(RelaySessionTest, FirstEventTellsHowTheSessionStarted) {
  // Shared by two rows that fail at different steps: the first finds no listener on the port, the
  // second never gets that far, since names under .invalid do not resolve.
  const uint16_t port = closedPort();
  struct Case {
    const char* name;
    platform::Endpoint server;
    std::string token;
    int first;
  } cases[] = {
      {"accepted", platform::Config::get().relay, kTokenA, RelayEventRegistered},
      {"wrong token", platform::Config::get().relay, "other", RelayEventRegisterRefused},
      {"closed port", {"127.0.0.1", port}, kTokenA, RelayEventConnectFailed},
      {"failed lookup", {"nosuchhost.invalid", port}, kTokenA, RelayEventConnectFailed},
  };
  for (const auto& c : cases) {
    EventLog log;
    auto s = openTo(c.server, kUidA, c.token, log.callback());
    ASSERT_TRUE(log.waitForCount(1)) << c.name;
    // Also stops sessions that have already failed; the comparison of states below shows that such
    // a late stop() adds no second report.
    end(s);
    const auto events = log.events();
    ASSERT_FALSE(events[0].message) << c.name;
    EXPECT_EQ(events[0].code, c.first) << c.name;
    // A session that never opened ends with that one report; an open one with one -4.
    const auto states = log.states();
    if (c.first == RelayEventRegistered) {
      // The IOError here is the answer to the stop() inside end(), not a fault of the connection.
      EXPECT_EQ(states, (std::vector<int>{RelayEventRegistered, RelayEventIOError})) << c.name;
    } else {
      EXPECT_EQ(states, std::vector<int>{c.first}) << c.name;
    }
  }
}

TEST_F(RelaySessionTest, StreamArrivesInOrderAndIntactAfterStartAV) {
  EventLog log;
  auto s = open(kUidA, kTokenA, log);
  // A send before this point would return NotRegistered, so tests that send wait for the state
  // first.
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  ASSERT_EQ(s->send(CommandCodeStartAV), RelaySession::Queued);
  // Queued right behind the start command. Its reply is expected after the last frame and so marks
  // the end of the stream.
  ASSERT_EQ(s->send(CommandCodeUnlock), RelaySession::Queued);
  const auto frames = deviceA->stream();
  // 22, 9, 1111, the stream, then the unlock reply.
  const std::size_t expected = 1 + 3 + frames.size() + 1;
  // The leading 1 is the registered state at index 0. With 10 frames the sum is 1 + 3 + 10 + 1 =
  // 15.
  ASSERT_TRUE(log.waitForCount(expected));
  const auto events = log.events();
  std::vector<int> codes;
  // Starts at 1 to leave out the registered state, which is no message from the device.
  for (std::size_t i = 1; i < events.size(); ++i) codes.push_back(events[i].code);
  std::vector<int> want{CommandCodeStartAVAnswer, CommandCodeP2PReady, CommandCodeDeviceConnected};
  for (const auto& f : frames) want.push_back(f.cmd);
  want.push_back(CommandCodeUnlockReply);
  EXPECT_EQ(codes, want);
  // Index 0 is the registered state, 1 the stream answer, 2 P2P ready and 3 device connected,
  // whose payload equals that of the first frame. The stream itself therefore starts at index 4.
  EXPECT_EQ(events[3].data, frames[0].payload);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(events[4 + i].message);
    EXPECT_EQ(events[4 + i].data, frames[i].payload) << i;
  }
  EXPECT_EQ(events.back().data, std::vector<uint8_t>{1});
  EXPECT_EQ(deviceA->unlockCount(), 1);
  // Callbacks run on the session's worker, so a callback must not count on being on the thread
  // that opened the session.
  for (const auto& e : events) EXPECT_NE(e.thread, std::this_thread::get_id());
  end(s);
}

TEST_F(RelaySessionTest, ServerEndOrResetClosesTheSessionWithoutAFurtherReport) {
  for (int code : {CommandCodeSessionEnded, CommandCodeSessionReset}) {
    EventLog log;
    auto s = open(kUidA, kTokenA, log);
    ASSERT_TRUE(log.waitForState(RelayEventRegistered));
    ASSERT_TRUE(world->relay().endSession(kUidA, code));
    // Nobody calls stop() here: the relay's message alone has to bring run() to its end.
    ASSERT_TRUE(waitUntil([&] { return s->finished(); })) << code;
    // The client must close its socket too. This also leaves the relay without connections before
    // the next round registers the same uid.
    EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; })) << code;
    EXPECT_EQ(log.messageCodes(), std::vector<int>{code});
    // The end is told by the message itself, so no IOError may follow it as it does after stop()
    // or a dropped connection.
    EXPECT_EQ(log.states(), std::vector<int>{RelayEventRegistered});
    EXPECT_EQ(s->send(CommandCodeGetBattery), RelaySession::NotRegistered);
  }
}

TEST_F(RelaySessionTest, LengthOutsideTheBodyBufferEndsWithOneIOError) {
  // 100000 is the longest body a session takes and 100001 the first length it turns down. The
  // negative rows matter because -1 or INT32_MIN cast to an unsigned size would become a huge
  // length.
  struct Case {
    int32_t len;
    bool accepted;
  } cases[] = {{-1, false}, {INT32_MIN, false}, {100001, false}, {100000, true}};
  for (const auto& c : cases) {
    EventLog log;
    auto s = open(kUidA, kTokenA, log);
    ASSERT_TRUE(log.waitForState(RelayEventRegistered));
    auto header = Command{CommandCodeRecFileBlock, c.len}.encode();
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // The accepted row gets its full 100000 bytes. The others send the bare header, so the session
    // has to give up on the length alone and not wait for a body.
    if (c.accepted) bytes.resize(bytes.size() + static_cast<std::size_t>(c.len), 0x5A);
    ASSERT_TRUE(world->relay().sendRaw(kUidA, bytes));
    // Event 1 is the registered state. Event 2 is the message in the accepted row and the IOError
    // in the others.
    ASSERT_TRUE(log.waitForCount(2)) << c.len;
    if (c.accepted) {
      EXPECT_EQ(log.events()[1].data.size(), static_cast<std::size_t>(c.len));
      end(s);
    } else {
      ASSERT_TRUE(waitUntil([&] { return s->finished(); }));
    }
    // The same two states hold for each row, but the cause differs: end() brings the IOError after
    // an accepted body, the bad length brings it otherwise.
    EXPECT_EQ(log.states(), (std::vector<int>{RelayEventRegistered, RelayEventIOError})) << c.len;
  }
}

TEST_F(RelaySessionTest, CodesZeroAndOneAndEmptyPayloadsArriveAsMessages) {
  EventLog log;
  auto s = open(kUidA, kTokenA, log);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  // Small codes could be confused with state codes, so the message flag has to tell them apart;
  // states() must still hold nothing but the registration afterwards.
  world->relay().sendMessage(kUidA, 0, {9, 9});
  world->relay().sendMessage(kUidA, 1);
  world->relay().sendMessage(kUidA, CommandCodeRelayNotice);
  // One registered state plus the three messages.
  ASSERT_TRUE(log.waitForCount(4));
  const auto events = log.events();
  EXPECT_EQ(log.messageCodes(), (std::vector<int>{0, 1, CommandCodeRelayNotice}));
  EXPECT_EQ(events[1].data, (std::vector<uint8_t>{9, 9}));
  EXPECT_TRUE(events[2].data.empty());
  EXPECT_EQ(log.states(), std::vector<int>{RelayEventRegistered});
  end(s);
}

TEST_F(RelaySessionTest, SendsAreRefusedRatherThanAltered) {
  EventLog log;
  auto s = open(kUidA, kTokenA, log);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  // 992 bytes is the longest payload a send takes; with the 8-byte header that makes 1000 bytes on
  // the wire.
  const std::vector<uint8_t> limit(992, 0x11), over(993, 0x22);
  // A command has to lie within 0 to 255. Cut down to one byte, 300 would go out as 44, 256 as 0
  // and -1 as 255, each a different command, so they are refused instead. The payload one byte
  // over the limit is refused whole and not shortened.
  struct Case {
    int cmd;
    const std::vector<uint8_t>* payload;
    RelaySession::SendResult result;
  } cases[] = {
      {300, &limit, RelaySession::Refused},
      {256, nullptr, RelaySession::Refused},
      {-1, nullptr, RelaySession::Refused},
      {CommandCodeLockPackage, &over, RelaySession::Refused},
      {CommandCodeLockPackage, &limit, RelaySession::Queued},
      {255, nullptr, RelaySession::Queued},
  };
  for (const auto& c : cases) {
    const std::span<const uint8_t> payload =
        c.payload ? std::span<const uint8_t>(*c.payload) : std::span<const uint8_t>();
    EXPECT_EQ(s->send(c.cmd, payload), c.result) << c.cmd;
  }
  // The 255 row is sent last, so finding it at index 1 shows that none of the refused rows went
  // out ahead of it.
  ASSERT_TRUE(waitUntil([&] { return world->relay().received(kUidA).size() == 2; }));
  const auto received = world->relay().received(kUidA);
  EXPECT_EQ(received[0], (devsim::DeviceMessage{CommandCodeLockPackage, limit}));
  EXPECT_EQ(received[1], (devsim::DeviceMessage{255, {}}));
  end(s);
}

TEST_F(RelaySessionTest, SendsBeforeRegistrationOrAfterStopReportFailure) {
  EventLog log;
  // Created by hand, because open() would start the worker at once and leave no moment before
  // registration to test.
  auto s = RelaySession::create(platform::Config::get().relay, kUidA, kTokenA, log.callback());
  EXPECT_EQ(s->send(CommandCodeStartAV), RelaySession::NotRegistered);
  workers_.emplace_back([s] { s->run(); });
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  s->stop();
  // Refused as soon as stop() has returned, without waiting for the worker to finish.
  EXPECT_EQ(s->send(CommandCodeStartAV), RelaySession::NotRegistered);
  ASSERT_TRUE(log.waitForState(RelayEventIOError));
  // A refused send is not kept for later: neither start command reaches the device.
  EXPECT_TRUE(world->relay().received(kUidA).empty());
}

TEST_F(RelaySessionTest, WritesLeaveInTheOrderTheyWereHandedOver) {
  EventLog log;
  auto s = open(kUidA, kTokenA, log);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  // Sends from a thread that is neither the test's nor the session's worker, since send() may be
  // called from elsewhere.
  std::thread other([&] {
    // 200 stays below 256, so each value fits the single payload byte and can be compared with its
    // index.
    for (int i = 0; i < 200; ++i) {
      const uint8_t n[] = {static_cast<uint8_t>(i)};
      ASSERT_EQ(s->send(CommandCodeAccAudioData, n), RelaySession::Queued);
    }
  });
  other.join();
  ASSERT_TRUE(waitUntil([&] { return world->relay().received(kUidA).size() == 200; }));
  const auto received = world->relay().received(kUidA);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(received[i].payload[0], i);
  end(s);
}

TEST_F(RelaySessionTest, StopInAnyPhaseEndsTheSessionWithOneReport) {
  // Before the worker runs at all: it never connects.
  EventLog early;
  auto s = RelaySession::create(platform::Config::get().relay, kUidA, kTokenA, early.callback());
  // The stop has to be remembered: the run() that follows must see it and return without
  // connecting.
  s->stop();
  // Called on the test's own thread, so the test would hang here if run() did not return.
  s->run();
  EXPECT_EQ(early.states(), std::vector<int>{RelayEventConnectFailed});
  // Shows that the relay saw no registration, which the reported state alone would not prove.
  EXPECT_EQ(world->relay().registrations(kUidA), 0);
  // Stopped twice while open: still one -4.
  EventLog log;
  auto open1 = open(kUidA, kTokenA, log);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  open1->stop();
  // The second call comes while the first may still be taking effect and must not lead to another
  // report.
  open1->stop();
  ASSERT_TRUE(waitUntil([&] { return open1->finished(); }));
  EXPECT_EQ(log.states(), (std::vector<int>{RelayEventRegistered, RelayEventIOError}));
  EXPECT_TRUE(waitUntil([&] { return world->relay().openConnections() == 0; }));
}

TEST_F(RelaySessionTest, AThrowingCallbackEndsTheSessionWithConnectFailed) {
  EventLog log;
  auto record = log.callback();
  // Records before it throws, so the log still holds the event whose callback failed.
  auto s = openTo(platform::Config::get().relay, kUidA, kTokenA, [record](const LinkEvent& e) {
    record(e);
    if (!e.message && e.code == RelayEventRegistered) throw std::runtime_error("delegate failed");
  });
  // The exception has to be caught inside run(); leaving the worker's thread function, it would
  // end the whole process.
  ASSERT_TRUE(waitUntil([&] { return s->finished(); }));
  // The end is reported as ConnectFailed although registration had succeeded, which sets a failing
  // callback apart from a lost connection.
  EXPECT_EQ(log.states(), (std::vector<int>{RelayEventRegistered, RelayEventConnectFailed}));
}

TEST(RelayRegistration, ExactJsonTextWithEscapesAndNoTerminator) {
  // The C++ literal stands for the seven characters to"k\en; in the JSON text the quote and the
  // backslash each gain a backslash, which makes nine.
  const auto message = RelaySession::registration("UID1", "to\"k\\en");
  // Skips the 8-byte header. Built from iterators, the string would keep a trailing zero byte, and
  // the comparison below would then fail.
  const std::string text(message.begin() + 8, message.end());
  EXPECT_EQ(text, R"({"UID":"UID1","token":"to\"k\\en"})");
  // The announced length covers the JSON text without the header, here 34 bytes.
  EXPECT_EQ(Command::decode(std::span(message).first<8>()),
            (Command{CommandCodeRegister, static_cast<int32_t>(text.size())}));
}

TEST(RelayRegistration, OverLongCredentialsAreRefused) {
  // 99 characters pass and 100 do not, for the uid and the token alike. The null callback is never
  // called, since no session is run.
  const std::string limit(99, 'u'), over(100, 'u');
  EXPECT_NO_THROW(RelaySession::create({"127.0.0.1", 1}, limit, limit, nullptr));
  EXPECT_THROW(RelaySession::create({"127.0.0.1", 1}, over, "t", nullptr), CommandError);
  EXPECT_THROW(RelaySession::create({"127.0.0.1", 1}, "u", over, nullptr), CommandError);
  // init() reports the same limit by returning -1 where create() throws.
  EXPECT_EQ(AccessData::getInstance().init(over, "t", nullptr), -1);
  EXPECT_EQ(AccessData::getInstance().init(limit, limit, nullptr), 0);
}

TEST_F(RelaySessionTest, ServerDroppingTheConnectionEndsWithOneIOError) {
  EventLog log;
  auto s = open(kUidA, kTokenA, log);
  ASSERT_TRUE(log.waitForState(RelayEventRegistered));
  // The connection goes away without a closing message, so the session has to report the end
  // itself, unlike after endSession().
  ASSERT_TRUE(world->relay().drop(kUidA));
  ASSERT_TRUE(waitUntil([&] { return s->finished(); }));
  EXPECT_EQ(log.states(), (std::vector<int>{RelayEventRegistered, RelayEventIOError}));
  EXPECT_EQ(s->send(CommandCodeStartAV), RelaySession::NotRegistered);
}

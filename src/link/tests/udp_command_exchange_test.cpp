/*
 * Runs the exchange against a simulated device on loopback and checks which result ends it. The
 * fixture's responder is told how to answer and counts the requests that reach it, so a test can
 * tell an exchange that sent nothing from one that got no usable answer. sendData blocks, so tests
 * that stop it midway run it through std::async and first wait for a request to arrive. The last
 * test needs no sockets and feeds parseAnswer hand-built bytes.
 */
#include "link/udp_command_exchange.h"

#include <gtest/gtest.h>

#include <future>
#include <stop_token>

#include "link/connect_sever_manager.h"
#include "recording_delegate.h"
#include "relay_fixture.h"
#include "udp_command_responder.h"

using namespace devlink;
using Answer = devsim::UdpCommandResponder::Answer;

namespace {

class UdpCommandExchangeTest : public linktest::RelayWorld {
 protected:
  // A 40-byte request with two bytes set. sendData itself only demands that it is not empty.
  std::vector<uint8_t> request() const {
    std::vector<uint8_t> r(40, 0);
    r[0] = 100;
    r[4] = 8;
    return r;
  }
};

}  // namespace

TEST_F(UdpCommandExchangeTest, DeviceAnswerEndsTheExchangeWithItsUidOnTheReceiveQueue) {
  AccessData relay;
  LocalConnectionManager lan;
  auto manager = std::make_shared<ConnectSeverManager>(relay, lan);
  auto delegate = std::make_shared<linktest::RecordingDelegate>();
  manager->setDelegate(delegate);
  ASSERT_GE(manager->createUDPClient(), 0);
  EXPECT_EQ(manager->sendData(request(), "127.0.0.1", 0), UdpCommandExchange::Answered);
  // No wait is needed: sendData drains the receive queue before it returns, so the answer has
  // already been delivered.
  ASSERT_EQ(delegate->count("udp"), 1u);
  const auto uid = delegate->calls()[0].data;
  EXPECT_EQ(std::string(uid.begin(), uid.end()), world->options().lanDeviceUid);
  EXPECT_NE(delegate->calls()[0].thread, std::this_thread::get_id());
  EXPECT_EQ(manager->closeUDPClient(), 0);
}

TEST_F(UdpCommandExchangeTest, MalformedAnswersAreIgnoredUntilTheTimeOut) {
  for (Answer answer : {Answer::Short, Answer::Unterminated, Answer::Silent}) {
    world->udpResponder().setAnswer(answer);
    int answers = 0;
    // A plain int is enough, because sendData returns only after the receive queue has finished
    // with this callback.
    UdpCommandExchange exchange([&](const std::string&) { ++answers; });
    ASSERT_GE(exchange.createUDPClient(), 0);
    // One second means 100 requests at 10 ms, so the three kinds of answer take about three
    // seconds together.
    EXPECT_EQ(exchange.sendData(request(), "127.0.0.1", 1), UdpCommandExchange::TimedOut);
    EXPECT_EQ(answers, 0);
    EXPECT_GT(world->udpResponder().requests(), 0);
  }
}

TEST_F(UdpCommandExchangeTest, StopEndsTheExchangeWithItsOwnResult) {
  world->udpResponder().setAnswer(Answer::Silent);
  UdpCommandExchange exchange(nullptr);
  ASSERT_GE(exchange.createUDPClient(), 0);
  auto result =
      std::async(std::launch::async, [&] { return exchange.sendData(request(), "127.0.0.1", 0); });
  // The stop must wait for a request, which proves the exchange is running. Asked for earlier it
  // would be lost, and the exchange would go on for the default 120 s.
  ASSERT_TRUE(platform::testing::waitUntil([&] { return world->udpResponder().requests() > 0; }));
  exchange.stopUDPSendData();
  EXPECT_EQ(result.get(), UdpCommandExchange::Stopped);
}

// A caller stopping its exchange cannot know whether it has started yet: its own stop holds
// either way, and reaches no later exchange.
TEST_F(UdpCommandExchangeTest, ACallersStopHoldsBeforeAndDuringItsExchangeOnly) {
  world->udpResponder().setAnswer(Answer::Silent);
  UdpCommandExchange exchange(nullptr);
  ASSERT_GE(exchange.createUDPClient(), 0);
  std::stop_source early;
  early.request_stop();
  EXPECT_EQ(exchange.sendData(request(), "127.0.0.1", 0, early.get_token()),
            UdpCommandExchange::Stopped);
  // Still zero, so the wait for a request further down can only be met by the second exchange.
  EXPECT_EQ(world->udpResponder().requests(), 0);

  std::stop_source during;
  auto result = std::async(std::launch::async, [&] {
    return exchange.sendData(request(), "127.0.0.1", 0, during.get_token());
  });
  ASSERT_TRUE(platform::testing::waitUntil([&] { return world->udpResponder().requests() > 0; }));
  during.request_stop();
  EXPECT_EQ(result.get(), UdpCommandExchange::Stopped);

  // Neither those stops nor one asked while idle end the next exchange.
  exchange.stopUDPSendData();
  world->udpResponder().setAnswer(Answer::Uid);
  EXPECT_EQ(exchange.sendData(request(), "127.0.0.1", 1), UdpCommandExchange::Answered);
}

TEST_F(UdpCommandExchangeTest, BadArgumentsAreRefusedBeforeAnythingStarts) {
  UdpCommandExchange exchange(nullptr);
  const auto r = request();
  EXPECT_EQ(exchange.sendData(r, "127.0.0.1", 1), UdpCommandExchange::BadArguments);  // no socket
  ASSERT_GE(exchange.createUDPClient(), 0);
  EXPECT_EQ(exchange.sendData({}, "127.0.0.1", 1), UdpCommandExchange::BadArguments);
  EXPECT_EQ(exchange.sendData(r, "127.0.0.1", -1), UdpCommandExchange::BadArguments);
  // A host name is refused because the address goes through inet_pton, which resolves nothing.
  EXPECT_EQ(exchange.sendData(r, "localhost", 1), UdpCommandExchange::BadArguments);
  EXPECT_EQ(world->udpResponder().requests(), 0);
}

TEST(UdpCommandAnswer, NeedsFortyBytesAndATerminatedUid) {
  // Builds an answer of the given size with the uid from byte 8 on, cut off at the end of the
  // buffer; the rest stays zero and so terminates a shorter uid.
  auto answer = [](std::size_t size, const std::string& uid) {
    std::vector<uint8_t> a(size, 0);
    for (std::size_t i = 0; i < uid.size() && 8 + i < size; ++i) a[8 + i] = uid[i];
    return a;
  };
  // The uid field is bytes 8 to 39. With 31 characters the NUL sits at byte 39 and the answer
  // passes; with 32 the field is full. In the 41-byte case a zero does follow at byte 40, but
  // outside the field, so it does not count.
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    std::string uid;
  } cases[] = {
      {answer(40, "PLDEV"), true, "PLDEV"},
      {answer(39, "PLDEV"), false, ""},
      {answer(40, std::string(31, 'X')), true, std::string(31, 'X')},
      {answer(40, std::string(32, 'X')), false, ""},
      {answer(41, std::string(32, 'X')), false, ""},
      {answer(40, ""), true, ""},
  };
  for (const auto& c : cases) {
    std::string uid;
    EXPECT_EQ(UdpCommandExchange::parseAnswer(c.bytes, uid), c.ok) << c.bytes.size();
    // A refused answer must also leave the uid as it was, here empty.
    EXPECT_EQ(uid, c.uid);
  }
}

/*
 * Drives the peer-to-peer session through the P2P_ calls, through P2PHelper and through P2PSession
 * objects. P2PSessionTest connects to a simulated device by way of two rendezvous servers, while
 * ScriptedPeersTest plays server and peers from plain sockets to put exact datagrams in front of
 * the client. The P2P_ calls share one process-wide session, so both fixtures initialise it before
 * a test and close it afterwards. The session works on threads of its own: results are polled for,
 * and a connect that has to be watched or interrupted runs in std::async.
 */
#include "link/p2p_session.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/p2p_channel_interface.h"
#include "link/p2p_helper.h"
#include "platform/testing/wait.h"
#include "rendezvous_server.h"
#include "wire/command.h"
#include "world.h"

namespace devlink {
namespace p2p_session_test {

using platform::testing::waitUntil;

// Twenty characters, which the size checks on relayed datagrams count as the trailer.
constexpr const char* kUid = "PLDEV000000000000001";

// Counts the entries of a directory or, given a commName, those whose comm file holds that name.
// On /proc/self/task this gives the threads of a name, on /proc/self/fd the open descriptors. The
// latter count includes the descriptor opendir itself holds, which cancels out when two counts are
// compared.
int countEntries(const std::string& directory, const std::string& commName = {}) {
  int count = 0;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (commName.empty()) {
      ++count;
      continue;
    }
    // A thread may end between readdir and this open; the name then stays empty and the entry is
    // not counted.
    std::ifstream comm(directory + "/" + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    count += name == commName;
  }
  closedir(dir);
  return count;
}

// Waits for `count` threads named `name`: a joined thread leaves /proc a moment after its join
// returns, which a busy machine shows.
bool threadsSettleAt(const std::string& name, int count) {
  return waitUntil([&] { return countEntries("/proc/self/task", name) == count; });
}

std::string serversJson(const UdpEndpoint& a, const UdpEndpoint& b) {
  const auto entry = [](const UdpEndpoint& e) {
    return "{\"IP\":\"" + e.ipText() + "\",\"Port\":\"" + std::to_string(e.port) + "\"}";
  };
  return "[" + entry(a) + "," + entry(b) + "]";
}

class P2PSessionTest : public ::testing::Test {
 protected:
  // The order matters: the world has to run before its servers can be put into the configuration,
  // and serverList() is read only after that, so the session is pointed at the simulated servers.
  void SetUp() override {
    world.start();
    world.applyToConfig();
    ASSERT_EQ(P2P_Init(P2PHelper::serverList().c_str()), 0);
  }
  // A test may have closed the session already; closing again only returns -1.
  void TearDown() override { P2P_Close(0); }

  // Waits until both servers know the device, because a connect may go through either of them and
  // would fail to find a device that has not logged in yet.
  devsim::P2PDevice& device(bool echo = true) {
    auto& d = world.addP2PDevice({kUid, "127.0.0.1", echo});
    EXPECT_TRUE(waitUntil([&] {
      return world.rendezvous1().deviceOnline(kUid) && world.rendezvous2().deviceOnline(kUid);
    }));
    return d;
  }

  // Sends one stream message and waits for the device's echo.
  static std::string echo(const std::string& message) {
    // The channel refuses while more than 4 segments wait: retry.
    EXPECT_TRUE(platform::testing::waitOffMain([&] {
      return P2P_Write(0, P2PChannelKcp2, message.data(), static_cast<unsigned>(message.size())) !=
             -1;
    }));
    // The 16 spare bytes let an echo that came back slightly too long be read and fail the
    // caller's comparison.
    std::vector<char> buffer(message.size() + 16);
    int n = -1;
    waitUntil([&] {
      n = P2P_Read(0, P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), 10);
      return n > 0;
    });
    // When no echo came in time the result is empty, so the caller's comparison fails without a
    // check of its own here.
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
  }

  // As a member it is destroyed after TearDown, so the session is closed while its servers still
  // exist.
  devsim::World world{{}};
};

TEST_F(P2PSessionTest, ConnectsDirectlyOnLoopback) {
  device();
  EXPECT_EQ(P2P_GetType(0), -1);
  auto first = std::async(std::launch::async, [] { return P2P_Connect(kUid); });
  auto second = std::async(std::launch::async, [] { return P2P_Connect(kUid); });
  // Either thread may win, so the results are compared by value: the smaller must be the refusal,
  // -4, and the larger the success, 0.
  const int a = first.get(), b = second.get();
  EXPECT_EQ(std::min(a, b), -4) << "of two connects at once only one goes ahead";
  ASSERT_EQ(std::max(a, b), 0);
  EXPECT_EQ(P2P_Connect(kUid), -4) << "a connect finds the session busy";
  // The connect may return on another path first and move to the better local one afterwards, so
  // the type is waited for.
  EXPECT_TRUE(waitUntil([] { return P2P_GetType(0) == P2PLinkLocal; }));
  EXPECT_EQ(echo("hello device"), "hello device");
  EXPECT_TRUE(waitUntil([] { return P2P_GetDelayMs(0) >= 0; }))
      << "the device returns the delay tests";
  EXPECT_EQ(P2P_Close(0), 0);
  EXPECT_EQ(P2P_GetType(0), -1);
  EXPECT_EQ(P2P_Close(0), -1);
}

// Each connect tells its steps once and in order; a device asked by a second client serves it
// from the same login (its address at the servers stays right) on fresh channels.
TEST_F(P2PSessionTest, ConnectStagesAreToldOnceAndTheDeviceServesTheNextClientFromItsLogin) {
  auto& d = device();
  std::mutex mutex;
  std::vector<P2PConnectStage> stages;
  // The observer refers to locals of this test while the shared session outlives it, which is why
  // it is replaced by an empty one at the end.
  P2PSession::shared().setStageObserver([&](P2PConnectStage stage) {
    std::lock_guard lock(mutex);
    stages.push_back(stage);
  });
  const std::vector<P2PConnectStage> road = {P2PConnectStage::Requested, P2PConnectStage::Answered,
                                             P2PConnectStage::Punched, P2PConnectStage::Connected};
  // Taken before the first client, so that both rounds are compared with the endpoint the device
  // logged in from.
  const auto deviceEnd = d.session().localEndpoint();
  for (const char* message : {"first client", "second client"}) {
    SCOPED_TRACE(message);
    ASSERT_EQ(P2P_Connect(kUid), 0);
    EXPECT_EQ(echo(message), message);
    EXPECT_EQ(d.session().localEndpoint(), deviceEnd) << "the device keeps its login";
    EXPECT_EQ(P2P_Close(0), 0);
    // The list is compared whole after the echo and the close, so a stage told twice, late or out
    // of order shows up. Clearing it gives the second client an empty list.
    std::lock_guard lock(mutex);
    EXPECT_EQ(stages, road);
    stages.clear();
  }
  P2PSession::shared().setStageObserver({});
}

// A reader waiting on the stream channel wakes for the message, for its stop, and, waiting for
// a helper's connection, for that stop too: never for a fixed time.
TEST_F(P2PSessionTest, AWaitingReadEndsWithAMessageOrItsStop) {
  device();
  // An hour, far longer than the test waits: a reader that comes back in time was woken and did
  // not run into its timeout.
  constexpr int kLongMs = 3'600'000;
  auto helper = P2PHelper::create();
  std::atomic<bool> stop = false;
  const auto stopped = [&] { return stop.load(); };
  // All three reads use this buffer, which works because each has finished before the next one
  // starts.
  std::vector<char> buffer;
  // The helper has no connection yet, so this read waits for one instead of failing at once.
  auto notConnected = std::async(std::launch::async,
                                 [&] { return helper->P2P_ReadDataTo(buffer, kLongMs, stopped); });
  // The flag has to be set before the wake. A reader woken first would find no stop and go back to
  // waiting for up to an hour.
  stop = true;
  helper->P2P_WakeReaders();
  ASSERT_TRUE(waitUntil(
      [&] { return notConnected.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(notConnected.get(), -1);

  stop = false;
  ASSERT_EQ(helper->P2P_Connect(kUid), 0);
  const std::string message = "wake the reader";
  auto reading = std::async(std::launch::async,
                            [&] { return helper->P2P_ReadDataTo(buffer, kLongMs, stopped); });
  ASSERT_TRUE(platform::testing::waitOffMain([&] {
    return P2P_Write(0, P2PChannelKcp2, message.data(), static_cast<unsigned>(message.size())) !=
           -1;
  }));
  ASSERT_TRUE(waitUntil(
      [&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const int n = reading.get();
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(n)), message);

  // The earlier message has been taken and the device sends nothing unasked, so only the stop can
  // end this read.
  auto idle = std::async(std::launch::async,
                         [&] { return helper->P2P_ReadDataTo(buffer, kLongMs, stopped); });
  stop = true;
  helper->P2P_WakeReaders();
  ASSERT_TRUE(waitUntil(
      [&] { return idle.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_LE(idle.get(), 0) << "nothing was sent";
  helper->P2P_Close();
}

TEST_F(P2PSessionTest, FallsBackToTheRelayWhenDirectPathsAreBlocked) {
  auto& d = device();
  // Set before the connect, so that no direct path can win before the block takes effect.
  d.faults().set({.blockDirect = true});
  // The callback is a plain function pointer and its lambda cannot capture, so what it records
  // into has to be static.
  static std::mutex heardMutex;
  static std::vector<std::string> heard;
  P2P_Unreliable([](const char* data, int len, void*) {
    std::lock_guard lock(heardMutex);
    heard.emplace_back(data, static_cast<size_t>(len));
    return 0;
  });
  ASSERT_EQ(P2P_Connect(kUid), 0);
  EXPECT_EQ(P2P_GetType(0), P2PLinkRelay);
  EXPECT_EQ(echo("through the relay"), "through the relay");
  // The sum is checked because either server may have become the relay.
  EXPECT_GT(world.rendezvous1().relayedCount() + world.rendezvous2().relayedCount(), 0);

  // Raw datagrams: 1,474 bytes fit the relayed form, one more does not.
  const std::string biggest(kP2PRelayedPayloadMax, 'r');
  // The limit is the 1500-byte datagram less the six-byte head and the 20-byte uid: 1500 - 26 =
  // 1474.
  EXPECT_EQ(P2P_Write(0, P2PChannelRaw, biggest.data(), kP2PRelayedPayloadMax + 1), -1);
  EXPECT_EQ(P2P_Write(0, P2PChannelRaw, biggest.data(), kP2PRelayedPayloadMax), 0);
  EXPECT_TRUE(waitUntil([&] {
    const auto got = d.rawReceived();
    return !got.empty() && got.back() == biggest;
  })) << "the relay's uid trailer is not part of the datagram";
  // The device's sound comes back through a relay that keeps the trailer, too.
  EXPECT_EQ(d.session().write(P2PChannelRaw, "sound", 5), 0);
  // The device also echoes raw datagrams, so the big one may be in the list as well; "sound" is
  // searched for instead of being expected last.
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(heardMutex);
    return std::find(heard.begin(), heard.end(), "sound") != heard.end();
  }));
  P2P_Unreliable(nullptr);
}

TEST_F(P2PSessionTest, StreamArrivesWholeAndInOrderThroughLossAndReordering) {
  auto& d = device(false);
  ASSERT_EQ(P2P_Connect(kUid), 0);
  // The faults start only after the connect, so they trouble the stream and not the handshake.
  d.faults().set({.drop = 0.05, .duplicate = 0.01, .reorder = 0.1});

  constexpr size_t kTotal = 10 * 1024 * 1024;
  // The fixed seed repeats the same sizes on every run, so a failure at a given message can be
  // reproduced.
  std::mt19937 sizes(3);
  std::vector<std::vector<uint8_t>> messages;
  // The total counts encoded messages, header included, and is checked before each one is made, so
  // the last message may carry it past 10 MiB.
  for (size_t sent = 0; sent < kTotal;) {
    const auto size = std::uniform_int_distribution<size_t>(1, 40000)(sizes);
    std::vector<uint8_t> payload(size);
    // Byte i of message k is (7k + i) mod 256: message 0 starts with 0 and message 1 with 7.
    // Neighbouring messages therefore differ, and shifted or swapped data fails the comparison.
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(messages.size() * 7 + i);
    messages.push_back(encodeMessage(CommandCodeRelayH264Frame, payload));
    sent += messages.back().size();
  }

  std::atomic<bool> stop{false};
  // The device writes on a thread of its own because the channel does not accept all the messages
  // at once, and reading has to go on meanwhile.
  std::thread sender([&] {
    for (const auto& m : messages) {
      // The channel refuses while more than 4 segments wait: retry.
      const bool written = platform::testing::waitOffMain([&] {
        // Once stop is set the condition holds without a write. The loop then runs through the
        // remaining messages at once, and the join below does not wait for a stream nobody reads.
        return stop || d.session().write(P2PChannelKcp2, reinterpret_cast<const char*>(m.data()),
                                         static_cast<unsigned>(m.size())) != -1;
      });
      if (!written) return;
    }
  });
  size_t received = 0;
  // Large enough for the longest message, 40,000 bytes of payload and its header, so no read is
  // refused for size.
  std::vector<char> buffer(64 * 1024);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (received < messages.size() && std::chrono::steady_clock::now() < deadline) {
    const int n = P2P_Read(0, P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), 50);
    // A read returns -1 both when nothing is queued and when the session is gone. Only the link
    // type tells them apart, and only a lost session ends the loop early.
    if (n == -1 && P2P_GetType(0) == -1) break;
    if (n <= 0) continue;
    const auto& expected = messages[received];
    ASSERT_EQ(static_cast<size_t>(n), expected.size()) << "message " << received;
    ASSERT_EQ(std::memcmp(expected.data(), buffer.data(), expected.size()), 0)
        << "message " << received;
    ++received;
  }
  stop = true;
  sender.join();
  EXPECT_EQ(received, messages.size());
}

TEST_F(P2PSessionTest, RawDatagramsPassBothWays) {
  auto& d = device(false);
  std::mutex mutex;
  // The capture-free callback reaches this test's list and mutex through static pointers.
  static std::vector<std::string>* got = nullptr;
  std::vector<std::string> gotHere;
  got = &gotHere;
  static std::mutex* gotMutex = &mutex;
  P2P_Unreliable([](const char* data, int len, void* ctx) {
    EXPECT_EQ(ctx, nullptr);
    std::lock_guard lock(*gotMutex);
    got->emplace_back(data, static_cast<size_t>(len));
    return 0;
  });
  EXPECT_EQ(P2P_Write(0, P2PChannelRaw, "x", 1), -1) << "nothing is sent before connecting";
  ASSERT_EQ(P2P_Connect(kUid), 0);

  const std::string toDevice(kP2PPayloadMax, 'd');
  EXPECT_EQ(P2P_Write(0, P2PChannelRaw, toDevice.data(), kP2PPayloadMax + 1), -1);
  EXPECT_EQ(P2P_Write(0, P2PChannelRaw, toDevice.data(), kP2PPayloadMax), 0);
  EXPECT_TRUE(waitUntil([&] {
    const auto raw = d.rawReceived();
    return !raw.empty() && raw.back() == toDevice;
  }));
  EXPECT_EQ(d.session().write(P2PChannelRaw, "talk", 4), 0);
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(mutex);
    return !gotHere.empty() && gotHere.back() == "talk";
  }));
  EXPECT_EQ(P2P_Write(0, 9, "x", 1), 0) << "other channels send nothing";
  // The close comes before the pointer is cleared, since a callback running after that would go
  // through null.
  P2P_Close(0);
  got = nullptr;
}

TEST_F(P2PSessionTest, LongMessageStaysQueuedUntilTheBufferFits) {
  auto& d = device(false);
  ASSERT_EQ(P2P_Connect(kUid), 0);
  // The device takes the link a moment after the client does.
  ASSERT_TRUE(waitUntil([&] { return d.connected(); }));
  const std::string message(3000, 'm');
  ASSERT_EQ(d.session().write(P2PChannelKcp2, message.data(), 3000), 0);
  char small[1400];
  // -3 says that the next message is longer than the buffer, here 3000 bytes against 1400, and
  // leaves it queued. It is polled because the message may not have arrived whole yet.
  ASSERT_TRUE(waitUntil([&] { return P2P_Read(0, P2PChannelKcp2, small, 1400, 0) == -3; }));
  std::vector<char> big(4000);
  // A negative size asks for a look: the message is copied into a buffer of 4000 bytes and stays
  // queued, so the next read still gets all 3000.
  EXPECT_EQ(P2P_Read(0, P2PChannelKcp2, big.data(), -4000, 0), 3000) << "a look takes nothing";
  EXPECT_EQ(P2P_Read(0, P2PChannelKcp2, big.data(), 4000, 0), 3000);
  EXPECT_EQ(P2P_Read(0, P2PChannelKcp2, big.data(), 4000, 0), -1);
  // An empty raw channel answers 0 where the empty stream channel above answers -1.
  EXPECT_EQ(P2P_Read(0, P2PChannelRaw, big.data(), 4000, 0), 0);

  // Five segments waiting refuse a further stream message until the device acknowledges.
  d.faults().set({.drop = 1.0});
  // At 1376 bytes a segment these 6880 bytes make five. The write is accepted because nothing
  // waits before it; with everything dropped no acknowledgement comes, and five waiting segments,
  // more than the four allowed, refuse even one more byte.
  const std::string fiveSegments(5 * 1376, 's');
  EXPECT_EQ(P2P_Write(0, P2PChannelKcp2, fiveSegments.data(), 5 * 1376), 0);
  EXPECT_EQ(P2P_Write(0, P2PChannelKcp2, "x", 1), -1);
  d.faults().set({});
  EXPECT_TRUE(waitUntil([] { return P2P_Write(0, P2PChannelKcp2, "x", 1) == 0; }));
  // One byte more than 255 full segments, 350,881 in all, is refused for good with -2, unlike the
  // -1 that asks for a retry. The buffer holds only 4000 bytes, so the length has to be refused
  // before any data is read.
  EXPECT_EQ(P2P_Write(0, P2PChannelKcp2, big.data(), 255 * 1376 + 1), -2);
}

TEST_F(P2PSessionTest, SilentDeviceIsClosedAfterSevenHeartbeatPeriods) {
  auto& d = device();
  ASSERT_EQ(P2P_Connect(kUid), 0);
  // Taken before the stop, so the time the stop itself needs is counted in. The shortest expected
  // silence is 7 x 403 x 5 ms = 14,105 ms, and the check below asks for 14,000.
  const auto silentSince = std::chrono::steady_clock::now();
  d.stop();
  // The limit of 90 seconds allows for ticks longer than 5 ms: 2821 of them would have to average
  // about 32 ms to miss it.
  ASSERT_TRUE(waitUntil([] { return P2P_GetType(0) == -1; }, 90000));
  // Seven periods of 403 ticks of at least 5 ms each.
  EXPECT_GE(std::chrono::steady_clock::now() - silentSince, std::chrono::milliseconds(14000));
  char buffer[16];
  EXPECT_EQ(P2P_Read(0, P2PChannelKcp2, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(P2P_Write(0, P2PChannelKcp2, "x", 1), -1);
  // The session closed itself, so there is nothing left to close.
  EXPECT_EQ(P2P_Close(0), -1);
}

TEST_F(P2PSessionTest, CloseWhileOthersReadAndWrite) {
  device();
  ASSERT_EQ(P2P_Connect(kUid), 0);
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::vector<std::thread> users;
  // One thread for each channel, all writing, reading and asking for the link type on the same
  // session. Their results are ignored: once the close has come, refusals are expected.
  for (int channel : {P2PChannelKcp1, P2PChannelKcp2, P2PChannelRaw}) {
    users.emplace_back([&, channel] {
      std::vector<char> buffer(8000, 'u');
      while (!done) {
        P2P_Write(0, channel, buffer.data(), 3000);
        P2P_Read(0, channel, buffer.data(), static_cast<int>(buffer.size()), 5);
        P2P_GetType(0);
        ++rounds;
      }
    });
  }
  // The close comes while all of them are at work.
  EXPECT_TRUE(platform::testing::waitOffMain([&] { return rounds >= 30; }));
  EXPECT_EQ(P2P_Close(0), 0);
  EXPECT_EQ(P2P_Close(0), -1);
  // Set only after both closes, so the threads also go on calling into a session that is already
  // closed before they are joined.
  done = true;
  for (auto& t : users) t.join();
}

TEST_F(P2PSessionTest, ForgedRepliesFromStrangersChangeNothing) {
  UdpSocket fakeServer, stranger;
  ASSERT_TRUE(fakeServer.bind(*UdpEndpoint::parse("127.0.0.1", 0)));
  ASSERT_TRUE(stranger.bind(*UdpEndpoint::parse("127.0.0.1", 0)));
  // The first server in the list is a socket of this test, so datagrams can be sent from an
  // address the client knows as a server. The second is a real one, where no such device is logged
  // in.
  ASSERT_EQ(
      P2P_Init(serversJson(*fakeServer.localEndpoint(), world.rendezvous2().endpoint()).c_str()),
      0);
  // No device of this uid exists: the session stays connecting unless a forgery gets through.
  auto connecting = std::async(std::launch::async, [] { return P2P_Connect(kUid); });
  // The connect runs on another thread; until the session has a local endpoint there is no port to
  // send the forgeries to.
  ASSERT_TRUE(waitUntil([] { return P2PSession::shared().localEndpoint().has_value(); }));
  const auto client = *P2PSession::shared().localEndpoint();
  // Only the port is taken from the client's endpoint; the address is loopback, where the sockets
  // of this test are bound.
  const auto to = UdpEndpoint{*UdpEndpoint::parse("127.0.0.1", client.port)};

  const auto control = [](uint16_t type, const std::string& json) {
    return encodeP2PControl(type, json);
  };
  const std::string relayText = P2PMessages::relayAddress(*stranger.localEndpoint());
  struct Case {
    const char* name;
    UdpSocket* from;
    std::vector<uint8_t> datagram;
  };
  // Each datagram is wrong in one respect: its text, the uid it names, its sender, or a type that
  // does not belong to the client's role. All go to the same waiting connect, so none may disturb
  // it for the next.
  const Case cases[] = {
      {"unparsable shakehand reply", &stranger, control(P2PMsgShakehandReply, "{not json")},
      {"shakehand reply for another uid", &stranger,
       control(P2PMsgShakehandReply, P2PMessages::probe("PLDEV999999999999999", 0))},
      {"relay reply from a stranger", &stranger,
       control(P2PMsgRelayReply, P2PMessages::relayProbe(kUid, ""))},
      {"heartbeat from a server", &fakeServer,
       control(P2PMsgHeartbeat, P2PMessages::heartbeat(kUid))},
      {"login reply in the client role", &fakeServer,
       control(P2PMsgLoginReply, P2PMessages::loginReply(client, kUid))},
      {"relay assignment from a stranger", &stranger,
       encodeP2PDatagram({P2PMsgData, P2PChannelRelayAddress, 0},
                         {reinterpret_cast<const uint8_t*>(relayText.data()), relayText.size()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.from->sendTo(to, c.datagram.data(), c.datagram.size());
    platform::testing::quietFor(150);  // the receive thread takes a loopback datagram far sooner
    // Both states belong to an unfinished connect; a link type other than -1 would mean that a
    // forged reply was taken.
    const auto state = P2PSession::shared().state();
    EXPECT_TRUE(state == P2PStateClientConnecting || state == P2PStateClientPunching) << state;
    EXPECT_EQ(P2P_GetType(0), -1);
  }
  uint8_t echo[1500];
  UdpEndpoint from;
  // A relay assignment that is accepted goes back to its sender, so silence at the stranger shows
  // that its assignment was ignored.
  EXPECT_EQ(stranger.receiveFrom(echo, sizeof echo, from, 100), 0) << "no reflection";
  // The close ends the waiting connect, which then returns -4; without it, get() would block until
  // the connect gave up by itself.
  P2P_Close(0);
  EXPECT_EQ(connecting.get(), -4);
}

TEST_F(P2PSessionTest, RelayAssignmentFromTheServerFixesThePeer) {
  device();
  ASSERT_EQ(P2P_Connect(kUid), 0);
  // The connect may finish through the other server before this one has read its request.
  ASSERT_TRUE(waitUntil([&] { return world.rendezvous1().sendRelayAddress(kUid); }));
  // The direct path still works on loopback, but an assignment from the server overrides it. The
  // client also returns the assignment to the server, which counts it as one echo.
  EXPECT_TRUE(waitUntil([] { return P2P_GetType(0) == P2PLinkRelay; }));
  EXPECT_TRUE(waitUntil([&] { return world.rendezvous1().relayAddressEchoes() == 1; }));
  EXPECT_EQ(P2PSession::shared().peerEndpoint(), world.rendezvous1().endpoint());
  EXPECT_EQ(echo("via the assigned relay"), "via the assigned relay");
}

TEST_F(P2PSessionTest, ReinitKeepsOneThreadPairAndLeaksNoDescriptor) {
  device();
  auto helper = P2PHelper::create();
  std::atomic<int> heard{0};
  helper->setP2p_Output([&](const char*, int, void*) { ++heard; });
  helper->P2P_Init();
  // Reading and writing threads come in pairs, so this one count serves as the expected number for
  // both names below.
  const int readThreads = countEntries("/proc/self/task", "p2pReadTask");
  // Taken after the helper's init and before its connect, as the level to which both the second
  // init and the final close have to return.
  const int descriptors = countEntries("/proc/self/fd");

  ASSERT_EQ(helper->P2P_Connect(kUid), 0);
  helper->P2P_Write("ping", 4);
  EXPECT_TRUE(waitUntil([&] { return heard > 0; })) << "the device echoes raw datagrams";

  // Another user of the library (the clip download) initialises it again mid-session.
  ASSERT_EQ(P2P_Init(P2PHelper::serverList().c_str()), 0);
  // Initialising again drops the running session, so the helper has to connect anew.
  EXPECT_EQ(P2P_GetType(0), -1);
  EXPECT_TRUE(threadsSettleAt("p2pReadTask", readThreads));
  EXPECT_TRUE(threadsSettleAt("p2pWriteTask", readThreads));
  EXPECT_TRUE(waitUntil([&] { return countEntries("/proc/self/fd") <= descriptors; }, 5000));

  // Reset so that the wait below is satisfied only by a datagram heard after the second init.
  heard = 0;
  ASSERT_EQ(helper->P2P_Connect(kUid), 0);
  helper->P2P_Write("ping again", 10);
  EXPECT_TRUE(waitUntil([&] { return heard > 0; })) << "the helper registered its block again";
  std::vector<char> buffer;
  EXPECT_EQ(helper->P2P_ReadDataTo(buffer), -1) << "nothing queued yet";
  const std::string frame(5000, 'f');
  ASSERT_EQ(P2P_Write(0, P2PChannelKcp2, frame.data(), 5000), 0);
  int n = -1;
  // The buffer is still empty here: the helper itself has to make it large enough for the waiting
  // message.
  EXPECT_TRUE(waitUntil([&] { return (n = helper->P2P_ReadDataTo(buffer)) > 0; }));
  EXPECT_EQ(n, 5000) << "a message longer than 1,400 bytes is read whole, not left stuck";

  helper->P2P_Close();
  EXPECT_EQ(P2PHelper::current(), nullptr);
  // The count is compared without waiting, so the socket has to be closed before P2P_Close
  // returns.
  EXPECT_EQ(countEntries("/proc/self/fd"), descriptors) << "close releases the socket at once";
}

// The app's end: a connect waiting on servers that never answer returns at once, the engine's
// threads are joined, and a later init starts none.
TEST(P2PSessionEnd, EndsAConnectUnderWayJoinsItsThreadsAndStartsNoMore) {
  UdpSocket silent, alsoSilent;
  ASSERT_TRUE(silent.bind({0x7f000001, 0}));
  ASSERT_TRUE(alsoSilent.bind({0x7f000001, 0}));
  const std::string servers = serversJson(*silent.localEndpoint(), *alsoSilent.localEndpoint());
  // Earlier tests in the same process may have left threads of the shared session running, so the
  // counts are compared with this one and not with zero.
  const int readThreads = countEntries("/proc/self/task", "p2pReadTask");
  // A session of its own, because end() is final: init returns -1 afterwards, which would spoil
  // the shared session for the other tests.
  P2PSession session;
  ASSERT_EQ(session.init(servers), 0);
  EXPECT_EQ(countEntries("/proc/self/task", "p2pReadTask"), readThreads + 1);
  auto connecting = std::async(std::launch::async, [&] { return session.connect(kUid); });
  // Without this wait end() could come before the connect has begun, and no connect under way
  // would be tested.
  ASSERT_TRUE(waitUntil([&] { return session.state() != P2PStateIdle; }));

  session.end();
  // Well inside the connect's own wait of about seven seconds.
  ASSERT_EQ(connecting.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(connecting.get(), -4);
  EXPECT_TRUE(threadsSettleAt("p2pReadTask", readThreads));
  EXPECT_TRUE(threadsSettleAt("p2pWriteTask", readThreads));
  EXPECT_EQ(session.init(servers), -1);
  EXPECT_EQ(session.connect(kUid), -4);
  EXPECT_EQ(countEntries("/proc/self/task", "p2pReadTask"), readThreads);
}

// Sessions of two engines connecting at once draw their ports side by side (a race the thread
// checks caught).
TEST(P2PSessionEnd, TwoSessionsConnectAtOnce) {
  UdpSocket silent, alsoSilent;
  ASSERT_TRUE(silent.bind({0x7f000001, 0}));
  ASSERT_TRUE(alsoSilent.bind({0x7f000001, 0}));
  const std::string servers = serversJson(*silent.localEndpoint(), *alsoSilent.localEndpoint());
  P2PSession first, second;
  ASSERT_EQ(first.init(servers), 0);
  ASSERT_EQ(second.init(servers), 0);
  auto one = std::async(std::launch::async, [&] { return first.connect(kUid); });
  auto other = std::async(std::launch::async, [&] { return second.connect(kUid); });
  // Both connects have to be past idle before the sessions end, so that each has really started
  // beside the other. No server answers, so both finish with -4 through end().
  ASSERT_TRUE(
      waitUntil([&] { return first.state() != P2PStateIdle && second.state() != P2PStateIdle; }));
  first.end();
  second.end();
  EXPECT_EQ(one.get(), -4);
  EXPECT_EQ(other.get(), -4);
}

// A rendezvous server and peers played by hand, to put exact datagrams in front of the client.
class ScriptedPeersTest : public ::testing::Test {
 protected:
  // Leaves the client in the middle of a connect, which blocks until a path is found and so runs
  // on another thread. Receiving its request also stores the client's address, without which
  // send() and reply() would have no destination.
  void SetUp() override {
    ASSERT_TRUE(server.bind({0x7f000001, 0}));
    ASSERT_TRUE(otherServer.bind({0x7f000001, 0}));
    ASSERT_EQ(P2P_Init(serversJson(*server.localEndpoint(), *otherServer.localEndpoint()).c_str()),
              0);
    connecting = std::async(std::launch::async, [] { return P2P_Connect(kUid); });
    ASSERT_GT(receive(server, P2PMsgConnectRequest).size(), 0u);
  }
  // The close ends a connect that is still waiting, so the wait after it is short. A test that has
  // already taken the result leaves the future invalid, hence the check.
  void TearDown() override {
    P2P_Close(0);
    if (connecting.valid()) connecting.wait();
  }

  // The next datagram of `type` that reaches `socket`, or an empty one. The timeout only guards
  // against a hung test.
  std::vector<uint8_t> receive(UdpSocket& socket, uint16_t type, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> buffer(1500);
    while (std::chrono::steady_clock::now() < end) {
      UdpEndpoint from;
      const int n = socket.receiveFrom(buffer.data(), buffer.size(), from, 20);
      // Skips timeouts as well as datagrams that consist of no more than a head.
      if (n <= 6) continue;
      // Done before the type is looked at, so any datagram reaching the first server keeps the
      // client's address current.
      if (socket.localEndpoint() == server.localEndpoint()) client = from;
      // The type is stored low byte first. Datagrams of another type are thrown away, so a test
      // cannot ask later for one that arrived while it waited for something else.
      if (buffer[0] == (type & 0xff) && buffer[1] == (type >> 8)) {
        return {buffer.begin(), buffer.begin() + n};
      }
    }
    return {};
  }
  void send(UdpSocket& from, uint16_t type, const std::string& json) {
    const auto bytes = encodeP2PControl(type, json);
    from.sendTo(client, bytes.data(), bytes.size());
  }
  // Answers the client's request as the server would. The peer's public endpoint is left unset, so
  // a test decides the candidates through its local addresses and relays alone.
  void reply(const std::vector<std::string>& localIps, uint16_t localPort,
             const std::vector<UdpEndpoint>& relays) {
    P2PMessages::PeerInfo info;
    info.selfPublic = client;
    info.uid = kUid;
    info.peerLocalIps = localIps;
    info.peerLocalPort = localPort;
    info.relays = relays;
    send(server, P2PMsgConnectReply, P2PMessages::connectReply(info));
  }
  static UdpEndpoint at(UdpSocket& socket) { return *socket.localEndpoint(); }

  // The second server exists because init wants two; it never answers here.
  UdpSocket server, otherServer;
  UdpEndpoint client;
  std::future<int> connecting;
};

TEST_F(ScriptedPeersTest, CandidatesAreDeduplicatedAndCappedAtSixteen) {
  // Twenty local addresses on one port, the second listed twice.
  std::vector<std::unique_ptr<UdpSocket>> peers;
  peers.push_back(std::make_unique<UdpSocket>());
  ASSERT_TRUE(peers[0]->bind({0x7f00000a, 0}));
  const uint16_t port = at(*peers[0]).port;
  std::vector<std::string> ips = {"127.0.0.10"};
  for (uint32_t i = 1; i < 20; ++i) {
    peers.push_back(std::make_unique<UdpSocket>());
    ASSERT_TRUE(peers[i]->bind({0x7f00000a + i, port}));
    ips.push_back(at(*peers[i]).ipText());
    if (i == 1) ips.push_back(ips.back());
  }
  reply(ips, port, {});
  for (size_t i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(ips[i]);
    // The client probes every 80 ms at most: an address it left out hears nothing in 300.
    const bool probed = !receive(*peers[i], P2PMsgShakehand, i < 16 ? 20000 : 300).empty();
    EXPECT_EQ(probed, i < 16);
  }
}

TEST_F(ScriptedPeersTest, PeerFollowsTheBetterPathUntilARelayIsAssigned) {
  UdpSocket device, relay;
  ASSERT_TRUE(device.bind({0x7f000001, 0}));
  ASSERT_TRUE(relay.bind({0x7f000001, 0}));
  reply({"127.0.0.1"}, at(device).port, {at(relay)});
  ASSERT_FALSE(receive(relay, P2PMsgRelayInfo).empty());

  // Only the relay answers at this point, so the connect finishes over it and the steps below
  // start from the weakest path.
  send(relay, P2PMsgRelayReply, P2PMessages::relayProbe(kUid, ""));
  ASSERT_EQ(connecting.get(), 0);
  EXPECT_EQ(P2P_GetType(0), P2PLinkRelay);

  // linkAfter is the link type expected once the probe has been handled. answeredAt is the socket
  // that must hear the reply: it belongs to the peer then in use, which need not be the sender.
  struct Step {
    const char* name;
    UdpSocket* from;
    int type;
    int linkAfter;
    UdpSocket* answeredAt;
  };
  // The steps build on one another and must stay in this order: relay to public, a relay probe
  // that changes nothing, then public to local. The reply to that relay probe goes to the device.
  const Step steps[] = {
      {"a public probe beats the relay", &device, P2PLinkPublic, P2PLinkPublic, &device},
      {"a relay probe does not beat a public peer", &relay, P2PLinkRelay, P2PLinkPublic, &device},
      {"a local probe beats the public peer", &device, P2PLinkLocal, P2PLinkLocal, &device},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // The probe itself names the kind of path, which lets one device socket stand for the public
    // and the local path in turn.
    send(*step.from, P2PMsgShakehand, P2PMessages::probe(kUid, step.type));
    EXPECT_FALSE(receive(*step.answeredAt, P2PMsgShakehandReply).empty());
    EXPECT_EQ(P2P_GetType(0), step.linkAfter);
  }

  // The server assigns the relay: probes still get answers, at the relay, and change nothing.
  const auto assignment = P2PMessages::relayAddress(at(relay));
  const auto bytes =
      encodeP2PDatagram({P2PMsgData, P2PChannelRelayAddress, 0},
                        {reinterpret_cast<const uint8_t*>(assignment.data()), assignment.size()});
  server.sendTo(client, bytes.data(), bytes.size());
  EXPECT_EQ(receive(server, P2PMsgData), bytes) << "returned unchanged to the server";
  EXPECT_TRUE(waitUntil([] { return P2P_GetType(0) == P2PLinkRelay; }));
  send(device, P2PMsgShakehand, P2PMessages::probe(kUid, P2PLinkLocal));
  EXPECT_FALSE(receive(relay, P2PMsgShakehandReply).empty());
  EXPECT_EQ(P2P_GetType(0), P2PLinkRelay);

  // Relayed data now carries the uid; a relay that keeps it on the way back is understood.
  P2P_Write(0, P2PChannelRaw, "to device", 9);
  const auto relayed = receive(relay, P2PMsgRelayedToDevice);
  // Six bytes of head, the nine of "to device" and the 20 of the uid make 35.
  ASSERT_EQ(relayed.size(), 6u + 9 + 20);
  EXPECT_EQ(std::string(relayed.end() - 20, relayed.end()), kUid);
}

TEST_F(ScriptedPeersTest, OnlyEightBytesOnChannelFourAreADelayTest) {
  UdpSocket device;
  ASSERT_TRUE(device.bind({0x7f000001, 0}));
  reply({"127.0.0.1"}, at(device).port, {});
  ASSERT_FALSE(receive(device, P2PMsgShakehand).empty());
  // This reply to the client's probe completes the connect over the local path.
  send(device, P2PMsgShakehandReply, P2PMessages::probe(kUid, P2PLinkLocal));
  ASSERT_EQ(connecting.get(), 0);
  const auto returned = receive(device, P2PMsgData);  // the client's own delay test
  // The eight bytes after the head are kept and sent back below, as a device would return them.
  ASSERT_EQ(returned.size(), 6u + 8);
  EXPECT_EQ(returned[2], P2PChannelDelayTest);

  const auto data = [&](int16_t channel, std::vector<uint8_t> payload) {
    const auto bytes = encodeP2PDatagram({P2PMsgData, channel, 0}, payload);
    device.sendTo(client, bytes.data(), bytes.size());
  };
  // Leaves off the last byte, so seven arrive on the right channel; the next line sends all eight
  // on a wrong one.
  data(P2PChannelDelayTest, {returned.begin() + 6, returned.end() - 1});
  data(5, {returned.begin() + 6, returned.end()});
  platform::testing::quietFor(100);  // the receive thread takes a loopback datagram far sooner
  EXPECT_EQ(P2P_GetDelayMs(0), -1) << "seven bytes, or another channel, are no delay test";
  data(P2PChannelDelayTest, {returned.begin() + 6, returned.end()});
  ASSERT_TRUE(waitUntil([] { return P2P_GetDelayMs(0) >= 0; }));
  // The client works out the delay from its own eight bytes, returned unchanged, so the result has
  // to be plausible and not merely set.
  EXPECT_LT(P2P_GetDelayMs(0), 60000);
}

TEST(P2PSessionCalls, RefuseWhatTheyCannotDo) {
  P2PSession session;
  char buffer[8];
  EXPECT_EQ(session.connect(kUid), -4) << "never initialised";
  struct Case {
    const char* servers;
    int result;
  };
  // One session goes through all the lists in turn, so a refused one must not prevent a later
  // success. Refused are an empty text, a single server, a missing port, a host name in place of a
  // numeric address and a port above 65535. The accepted list stands last, because the calls after
  // the loop need an initialised session.
  const Case inits[] = {
      {"", -1},
      {"[{\"IP\":\"127.0.0.1\",\"Port\":\"9729\"}]", -1},
      {"[{\"IP\":\"127.0.0.1\",\"Port\":\"9729\"},{\"IP\":\"127.0.0.1\"}]", -1},
      {"[{\"IP\":\"localhost\",\"Port\":\"9729\"},{\"IP\":\"127.0.0.1\",\"Port\":\"1\"}]", -1},
      {"[{\"IP\":\"127.0.0.1\",\"Port\":\"70000\"},{\"IP\":\"127.0.0.1\",\"Port\":\"1\"}]", -1},
      {"[{\"IP\":\"127.0.0.1\",\"Port\":\"9729\"},{\"IP\":\"127.0.0.1\",\"Port\":\"9730\"}]", 0},
  };
  for (const auto& c : inits) {
    SCOPED_TRACE(c.servers);
    EXPECT_EQ(session.init(c.servers), c.result);
  }
  EXPECT_EQ(session.connect(""), -2);
  EXPECT_EQ(session.connect("PLDEV0000000000000000001"), -2) << "24 characters do not fit";
  EXPECT_EQ(session.setLocalIP("127.0.0.1"), 0);
  EXPECT_EQ(session.setLocalIP(std::string(24, '1')), -1);
  // The session is initialised but has no connection, so from here on reading, writing, both
  // queries and closing all answer -1.
  EXPECT_EQ(session.read(P2PChannelKcp2, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(session.write(P2PChannelRaw, "x", 1), -1);
  EXPECT_EQ(session.linkType(), -1);
  EXPECT_EQ(session.delayMs(), -1);
  EXPECT_EQ(session.close(), -1);
}

TEST(P2PHelperCalls, DoNothingWithoutASession) {
  auto helper = P2PHelper::create();
  std::vector<char> buffer;
  EXPECT_EQ(helper->P2P_ReadDataTo(buffer), -1);
  EXPECT_EQ(helper->P2P_Write("x", 1), -1);
  // Closing a helper that never connected has to be harmless and leave no current helper behind.
  helper->P2P_Close();
  EXPECT_EQ(P2PHelper::current(), nullptr);
  EXPECT_EQ(helper->P2P_GetType(), -1);
}

}  // namespace p2p_session_test
}  // namespace devlink

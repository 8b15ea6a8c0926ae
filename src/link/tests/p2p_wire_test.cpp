// The P2P session's datagrams against the protocol's own bytes: every message the session sends
// is compared with its literal head and JSON text (formatted as cJSON_Print lays it out), and
// the servers' and the peer's messages are written here by hand. The peers are plain sockets of
// the test, so nothing of the session's own message code stands on the other side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "link/p2p_helper.h"
#include "link/p2p_session.h"
#include "link/udp_socket.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
#include "wire_bytes.h"

namespace devlink {
namespace p2p_wire_test {

using linktest::Bytes;
using linktest::operator+;

constexpr const char* kUid = "PLDEV000000000000001";
constexpr int kWaitMs = 10000;

std::string quoted(uint16_t port) { return "\"" + std::to_string(port) + "\""; }

// One end the session talks to: a rendezvous server, the device or a relay.
struct Peer {
  UdpSocket socket;
  UdpEndpoint at;

  Peer() {
    EXPECT_TRUE(socket.bind(*UdpEndpoint::parse("127.0.0.1", 0)));
    at = *socket.localEndpoint();
  }
  std::string port() const { return quoted(at.port); }

  // The next datagram of this type (and channel, for data), with its sender; others are
  // skipped, as are repeats of `old`. Empty when none comes in time.
  Bytes next(uint8_t type, UdpEndpoint* from = nullptr, int channel = -1, const Bytes& old = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      uint8_t buffer[1500];
      UdpEndpoint sender;
      const int n = socket.receiveFrom(buffer, sizeof buffer, sender, 100);
      if (n <= 0 || buffer[0] != type || buffer[1] != 0) continue;
      if (channel >= 0 && (n < 6 || buffer[2] != channel || buffer[3] != 0)) continue;
      Bytes datagram(buffer, buffer + n);
      if (datagram == old) continue;
      if (from) *from = sender;
      return datagram;
    }
    return {};
  }
  Bytes data(uint8_t type, int channel) { return next(type, nullptr, channel); }
  void send(const UdpEndpoint& to, const Bytes& datagram) {
    socket.sendTo(to, datagram.data(), datagram.size());
  }
};

std::string serversJson(const Peer& a, const Peer& b) {
  return "[{\"IP\":\"127.0.0.1\",\"Port\":\"" + std::to_string(a.at.port) +
         "\"},{\"IP\":\"127.0.0.1\",\"Port\":\"" + std::to_string(b.at.port) + "\"}]";
}

// The uid as the 20-byte trailer of a relayed datagram.
std::string uidTrailer() { return std::string(kUid, 20); }

// What the raw channel hands on.
struct RawLog {
  std::mutex mutex;
  std::vector<std::string> received;
  P2PSession::RawReceiver receiver() {
    return [this](const char* data, int length) {
      std::lock_guard lock(mutex);
      received.emplace_back(data, static_cast<size_t>(length));
    };
  }
  bool waitFor(const std::string& wanted) {
    return platform::testing::waitUntil(
        [&] {
          std::lock_guard lock(mutex);
          return std::find(received.begin(), received.end(), wanted) != received.end();
        },
        kWaitMs);
  }
};

class P2PWire : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session.init(serversJson(server1, server2)), 0); }
  void TearDown() override { session.close(); }

  Peer server1, server2, device, relay;
  P2PSession session;
  RawLog raw;
};

// The client: connect request, probes of each candidate, the heartbeat, data datagrams and the
// relay assignment.
TEST_F(P2PWire, ClientSendsAndReadsTheProtocolsBytes) {
  session.setUnreliable(raw.receiver());
  auto connected = std::async(std::launch::async, [&] { return session.connect(kUid); });

  UdpEndpoint client;
  EXPECT_EQ(server1.next(0, &client), Bytes(6, 0)) << "an all-zero head opens the socket";
  const std::string port = quoted(client.port);
  const Bytes connectRequest = Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x00} +
                               ("{\n\t\"LocalIp\":\t[],\n\t\"Uid\":\t\"PLDEV000000000000001\",\n"
                                "\t\"Port\":\t" +
                                port + ",\n\t\"Key\":\t" + port + "\n}");
  EXPECT_EQ(server1.next(6), connectRequest);
  EXPECT_EQ(server2.next(6), connectRequest);

  server1.send(client,
               Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x00} +
                   ("{\"PublicIP\":\"127.0.0.1\",\"PublicPort\":" + port +
                    ",\"Key\":\"\",\"Uid\":\"PLDEV000000000000001\",\"Online\":\"1\","
                    "\"NatType\":\"0\",\"PeerPublicIP\":\"127.0.0.1\",\"PeerPublicPort\":" +
                    device.port() + ",\"PeerLocalIP\":[],\"PeerLocalPort\":\"0\"," +
                    "\"RelayAddress\":[{\"IP\":\"127.0.0.1\",\"Port\":" + relay.port() + "}]}"));
  EXPECT_EQ(device.next(11), (Bytes{0x0b, 0x00, 0x00, 0x00, 0x00, 0x00} +
                              "{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\",\n"
                              "\t\"Type\":\t\"1\"\n}"));
  EXPECT_EQ(relay.next(15), (Bytes{0x0f, 0x00, 0x00, 0x00, 0x00, 0x00} +
                             "{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\"\n}"));
  const Bytes punchingRequest = Bytes{0x06, 0x00, 0x00, 0x00, 0x00, 0x00} +
                                ("{\n\t\"LocalIp\":\t[{\n\t\t\t\"IP\":\t\"\"\n\t\t}],\n"
                                 "\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Port\":\t" +
                                 port + ",\n\t\"Key\":\t" + port + "\n}");
  EXPECT_EQ(server2.next(6, nullptr, -1, connectRequest), punchingRequest);

  // The device's probe is answered with the head it came with, and a heartbeat to the servers.
  device.send(client, Bytes{0x0b, 0x00, 0x07, 0x00, 0x09, 0x00} +
                          "{\"Uid\":\"PLDEV000000000000001\",\"Key\":\"\",\"Type\":\"1\"}");
  EXPECT_EQ(device.next(12), (Bytes{0x0c, 0x00, 0x07, 0x00, 0x09, 0x00} +
                              "{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\",\n"
                              "\t\"Type\":\t\"1\"\n}"));
  const Bytes heartbeat =
      Bytes{0x0e, 0x00, 0x00, 0x00, 0x00, 0x00} + "{\n\t\"Uid\":\t\"PLDEV000000000000001\"\n}";
  EXPECT_EQ(server1.next(14), heartbeat);
  EXPECT_EQ(server2.next(14), heartbeat);

  device.send(client, Bytes{0x0c, 0x00, 0x00, 0x00, 0x00, 0x00} +
                          "{\"Uid\":\"PLDEV000000000000001\",\"Key\":\"\",\"Type\":\"1\"}");
  ASSERT_EQ(connected.get(), 0);
  EXPECT_EQ(session.linkType(), P2PLinkPublic);

  // Four delay tests: seconds and microseconds of the wall clock.
  const auto sent = static_cast<uint32_t>(std::time(nullptr));
  for (int i = 0; i < 4; ++i) {
    const Bytes test = device.data(13, 4);
    ASSERT_EQ(test.size(), 14u);
    EXPECT_EQ(Bytes(test.begin(), test.begin() + 6), (Bytes{0x0d, 0x00, 0x04, 0x00, 0x00, 0x00}));
    uint32_t seconds;
    std::memcpy(&seconds, test.data() + 6, 4);
    EXPECT_LE(seconds - sent + 1, 3u);
  }

  // Raw datagrams both ways.
  ASSERT_EQ(session.write(P2PChannelRaw, "abc", 3), 0);
  EXPECT_EQ(device.data(13, 3), (Bytes{0x0d, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}));
  device.send(client, Bytes{0x0d, 0x00, 0x03, 0x00, 0x00, 0x00, 'x', 'y'});
  EXPECT_TRUE(raw.waitFor("xy"));

  // The stream channel carries KCP segments of conversation 0x11223345.
  ASSERT_EQ(session.write(P2PChannelKcp2, "hello", 5), 0);
  const Bytes stream = device.data(13, 2);
  ASSERT_EQ(stream.size(), 6u + 24 + 5);
  const Bytes head = {0x0d, 0x00, 0x02, 0x00, 0x00, 0x00,  // data, channel 2
                      0x45, 0x33, 0x22, 0x11, 0x51, 0x00, 0x40, 0x01};
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 14), head);
  const Bytes rest = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05,
                      0x00, 0x00, 0x00, 'h',  'e',  'l',  'l',  'o'};
  EXPECT_EQ(Bytes(stream.begin() + 18, stream.end()), rest) << "after the time stamp";

  // A relay assignment goes back as it came; from then on data goes to the relay, relayed.
  const Bytes assignment =
      Bytes{0x0d, 0x00, 0x6e, 0x00, 0x00, 0x00} +
      ("{\"ip\":\"127.0.0.1\",\"port\":\"" + std::to_string(relay.at.port) + "\"}");
  server1.send(client, assignment);
  EXPECT_EQ(server1.data(13, 110), assignment);
  ASSERT_EQ(session.linkType(), P2PLinkRelay);
  ASSERT_EQ(session.write(P2PChannelRaw, "abc", 3), 0);
  EXPECT_EQ(relay.data(18, 3),
            (Bytes{0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'} + uidTrailer()));
  relay.send(client, Bytes{0x13, 0x00, 0x03, 0x00, 0x00, 0x00, 'u', 'v'} + uidTrailer());
  EXPECT_TRUE(raw.waitFor("uv"));
}

// A relay that answers the client's relay probe becomes the peer.
TEST_F(P2PWire, ClientTakesTheRelayThatAnswersItsProbe) {
  auto connected = std::async(std::launch::async, [&] { return session.connect(kUid); });
  UdpEndpoint client;
  ASSERT_EQ(server1.next(0, &client).size(), 6u);
  server1.send(client,
               Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x00} +
                   ("{\"PublicIP\":\"127.0.0.1\",\"PublicPort\":\"1\",\"Key\":\"\","
                    "\"Uid\":\"PLDEV000000000000001\",\"Online\":\"0\",\"NatType\":\"0\","
                    "\"PeerPublicIP\":\"\",\"PeerPublicPort\":\"\",\"PeerLocalIP\":[],"
                    "\"PeerLocalPort\":\"\",\"RelayAddress\":[{\"IP\":\"127.0.0.1\",\"Port\":" +
                    relay.port() + "}]}"));
  UdpEndpoint from;
  ASSERT_FALSE(relay.next(15, &from).empty());
  relay.send(from, Bytes{0x10, 0x00, 0x00, 0x00, 0x00, 0x00} +
                       "{\"Key\":\"\",\"Uid\":\"PLDEV000000000000001\"}");
  ASSERT_EQ(connected.get(), 0);
  EXPECT_EQ(session.linkType(), P2PLinkRelay);
  const Bytes delayTest = relay.data(18, 4);
  ASSERT_EQ(delayTest.size(), 6u + 8 + 20);
  EXPECT_EQ(Bytes(delayTest.begin(), delayTest.begin() + 6),
            (Bytes{0x12, 0x00, 0x04, 0x00, 0x00, 0x00}));
  EXPECT_EQ(std::string(delayTest.begin() + 14, delayTest.end()), uidTrailer());
}

// The device role, which the simulated devices run: login, NAT report, punching and the answer
// to a relay's probes.
TEST_F(P2PWire, DeviceRoleSendsTheProtocolsBytes) {
  Peer clientLocal, clientPublic;
  ASSERT_EQ(session.setLocalIP("127.0.0.1"), 0);
  ASSERT_EQ(session.listen(kUid), 0);
  UdpEndpoint self;
  const Bytes login = server1.next(1, &self);
  EXPECT_EQ(login, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00} +
                    ("{\n\t\"LocalIp\":\t[{\n\t\t\t\"IP\":\t\"127.0.0.1\"\n\t\t}],\n"
                     "\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"LocalPort\":\t" +
                     quoted(self.port) + ",\n\t\"Key\":\t\"\"\n}")));
  EXPECT_EQ(server2.next(1), login);

  server1.send(self, Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x00} +
                         ("{\"PublicIP\":\"127.0.0.1\",\"PublicPort\":" + quoted(self.port) +
                          ",\"Key\":\"\",\"Uid\":\"PLDEV000000000000001\"}"));
  const Bytes heartbeat =
      Bytes{0x0e, 0x00, 0x00, 0x00, 0x00, 0x00} + "{\n\t\"Uid\":\t\"PLDEV000000000000001\"\n}";
  EXPECT_EQ(server1.next(14), heartbeat);
  EXPECT_EQ(
      server1.next(4),
      (Bytes{0x04, 0x00, 0x00, 0x00, 0x00, 0x00} +
       "{\n\t\"NatType\":\t\"0\",\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\"\n}"));

  server1.send(self,
               Bytes{0x0a, 0x00, 0x00, 0x00, 0x00, 0x00} +
                   ("{\"Key\":\"\",\"Uid\":\"PLDEV000000000000001\",\"PeerPublicPort\":" +
                    clientPublic.port() +
                    ",\"PeerPublicIP\":\"127.0.0.1\",\"NatType\":\"0\","
                    "\"PeerLocalIP\":[{\"IP\":\"127.0.0.1\"}],\"PeerLocalPort\":" +
                    clientLocal.port() +
                    ",\"RelayAddress\":[{\"IP\":\"127.0.0.1\",\"Port\":" + relay.port() + "}]}"));
  const auto probe = [](const char* type) {
    return Bytes{0x0b, 0x00, 0x00, 0x00, 0x00, 0x00} +
           ("{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\",\n\t\"Type\":\t\"" +
            std::string(type) + "\"\n}");
  };
  EXPECT_EQ(clientLocal.next(11), probe("0"));
  EXPECT_EQ(clientPublic.next(11), probe("1"));
  EXPECT_EQ(relay.next(17), (Bytes{0x11, 0x00, 0x00, 0x00, 0x00, 0x00} +
                             "{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"\",\n"
                             "\t\"Type\":\t\"2\"\n}"));

  // The sixth relay probe is the first answered, with its own "Uid" and "Key".
  const Bytes relayInfo = Bytes{0x0f, 0x00, 0x00, 0x00, 0x00, 0x00} +
                          "{\"Uid\":\"PLDEV000000000000001\",\"Key\":\"k1\"}";
  for (int i = 0; i < 6; ++i) relay.send(self, relayInfo);
  EXPECT_EQ(relay.next(16), (Bytes{0x10, 0x00, 0x00, 0x00, 0x00, 0x00} +
                             "{\n\t\"Uid\":\t\"PLDEV000000000000001\",\n\t\"Key\":\t\"k1\"\n}"));
  ASSERT_EQ(session.linkType(), P2PLinkRelay);
  ASSERT_EQ(session.write(P2PChannelRaw, "abc", 3), 0);
  EXPECT_EQ(relay.data(19, 3),
            (Bytes{0x13, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'} + uidTrailer()));
}

// The server list the helper hands to the session: no spaces, "IP" then "Port", and a
// configured host cannot break out of its string.
TEST(P2PServerList, IsTheJsonArrayOfBothServers) {
  const auto saved = platform::Config::get();
  struct Row {
    const char* host;
    std::string list;
  };
  const Row rows[] = {
      {"127.0.0.3", R"([{"IP":"127.0.0.2","Port":"9729"},{"IP":"127.0.0.3","Port":"9729"}])"},
      {"a\",\"b", R"([{"IP":"127.0.0.2","Port":"9729"},{"IP":"a\",\"b","Port":"9729"}])"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host);
    auto values = saved;
    values.rendezvous1 = {"127.0.0.2", 9729};
    values.rendezvous2 = {row.host, 9729};
    platform::Config::set(values);
    EXPECT_EQ(P2PHelper::serverList(), row.list);
  }
  platform::Config::set(saved);
}

}  // namespace p2p_wire_test
}  // namespace devlink

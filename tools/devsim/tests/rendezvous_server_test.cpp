/*
 * Runs a rendezvous server on loopback with two plain UDP sockets, one acting as the device and
 * one as the app. The order of the steps is the test: the app asks for a uid before the device has
 * logged in and again afterwards, so the same request shows both answers, and data is relayed
 * last, when the server has heard from both sides.
 */
#include "rendezvous_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/p2p_message.h"

namespace devsim {
namespace {

using devlink::P2PMessage;
using devlink::P2PMessages;
using devlink::UdpEndpoint;
using devlink::UdpSocket;

constexpr const char* kUid = "PLDEV000000000000001";

struct Peer {
  UdpSocket socket;
  Peer() { socket.bind({0x7f000001, 0}); }
  UdpEndpoint at() const { return *socket.localEndpoint(); }
  void send(const UdpEndpoint& to, const std::vector<uint8_t>& bytes) {
    socket.sendTo(to, bytes.data(), bytes.size());
  }
  // The next datagram, or an empty one after 20 s (a guard against a hung test only).
  std::vector<uint8_t> next() {
    std::vector<uint8_t> buffer(1500);
    UdpEndpoint from;
    const int n = socket.receiveFrom(buffer.data(), buffer.size(), from, 20000);
    // An n of zero or less becomes an empty vector.
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }
};

// Parses what follows the six-byte header; the datagram has to be at least that long, as subspan()
// requires.
std::optional<P2PMessage> body(const std::vector<uint8_t>& datagram) {
  return P2PMessage::parse(std::span(datagram).subspan(6));
}

TEST(RendezvousServer, IntroducesClientAndDeviceAndRelaysBetweenThem) {
  RendezvousServer server;
  server.start("127.0.0.1", 0);
  Peer device, client;

  client.send(server.endpoint(),
              devlink::encodeP2PControl(devlink::P2PMsgConnectRequest,
                                        P2PMessages::connectRequest({}, kUid, client.at().port)));
  auto offline = body(client.next());
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->text("Online"), "0");
  EXPECT_TRUE(offline->peerCandidates().empty()) << "nothing to punch for an unknown device";

  device.send(server.endpoint(),
              devlink::encodeP2PControl(devlink::P2PMsgLogin,
                                        P2PMessages::login({"127.0.0.1"}, kUid, device.at().port)));
  const auto loginReply = device.next();
  ASSERT_EQ(loginReply[0], devlink::P2PMsgLoginReply);
  // PublicPort is the port the server saw the login come from. No address translation happens on
  // loopback, so it equals the socket's own port.
  EXPECT_EQ(body(loginReply)->number("PublicPort"), device.at().port);
  EXPECT_TRUE(server.deviceOnline(kUid));

  client.send(server.endpoint(),
              devlink::encodeP2PControl(devlink::P2PMsgConnectRequest,
                                        P2PMessages::connectRequest({}, kUid, client.at().port)));
  const auto reply = body(client.next());
  ASSERT_TRUE(reply);
  // The device's address appears twice, once as it reported it in the login and once as the server
  // saw it, with the server itself last as the relay. The comparison covers the order too.
  const std::vector<devlink::P2PCandidate> toDevice = {{device.at(), devlink::P2PLinkLocal},
                                                       {device.at(), devlink::P2PLinkPublic},
                                                       {server.endpoint(), devlink::P2PLinkRelay}};
  EXPECT_EQ(reply->peerCandidates(), toDevice);
  const auto info = device.next();
  ASSERT_EQ(info[0], devlink::P2PMsgConnectInfo);
  // The app listed no local addresses in its request, so the first candidate the device hears of
  // is the public one.
  EXPECT_EQ(body(info)->peerCandidates()[0],
            (devlink::P2PCandidate{client.at(), devlink::P2PLinkPublic}));

  // Relayed data goes through with its uid trailer, as a device's relay leaves it.
  const uint8_t sound[] = {1, 2, 3};
  const auto relayed =
      devlink::encodeP2PData(devlink::P2PMsgRelayedToDevice, devlink::P2PChannelRaw, sound, kUid);
  client.send(server.endpoint(), relayed);
  EXPECT_EQ(device.next(), relayed);
  const auto back =
      devlink::encodeP2PData(devlink::P2PMsgRelayedToApp, devlink::P2PChannelRaw, sound, kUid);
  device.send(server.endpoint(), back);
  EXPECT_EQ(client.next(), back);
  // One datagram in each direction; the login and the connect requests do not count.
  EXPECT_EQ(server.relayedCount(), 2);
}

}  // namespace
}  // namespace devsim

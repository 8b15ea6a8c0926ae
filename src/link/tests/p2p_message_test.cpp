/*
 * Checks the JSON messages and the datagram framing of the peer-to-peer link in both directions.
 * Texts are parsed for their fields and peer candidates, and messages built by the code under test
 * are parsed again. The last test works on whole datagrams: a six-byte head, the payload and, on
 * relayed data, the uid as a trailer.
 */
#include "link/p2p_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/p2p_datagram.h"

namespace devlink {
namespace {

std::optional<P2PMessage> parseExact(const std::string& text) {
  // A heap block of exactly the text, no NUL after it: the parse must stay inside.
  auto bytes = std::make_unique<uint8_t[]>(text.size());
  std::copy(text.begin(), text.end(), bytes.get());
  // The block is freed on return, so the callers also rely on the message keeping no pointer into
  // it.
  return P2PMessage::parse({bytes.get(), text.size()});
}

TEST(P2PMessage, ParsesWithinTheDatagramUpToItsFirstNul) {
  struct Case {
    std::string text;
    bool parses;
  };
  // The 1494 open braces are as much as a 1500-byte datagram holds after its six-byte head.
  const Case cases[] = {
      {R"({"Uid":"a"})", true},
      {std::string(R"({"Uid":"a"})") + '\0' + "trailing bytes", true},
      {R"({"Uid":"a")", false},
      {R"(["not","an","object"])", false},
      {"", false},
      {std::string(1494, '{'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(parseExact(c.text).has_value(), c.parses);
  }
}

TEST(P2PMessage, ValuesAreDecimalStrings) {
  const auto message = parseExact(R"({"Type":"1","Port":"x1","Bad":2,"Uid":"PLDEV"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->number("Type"), 1);
  EXPECT_EQ(message->number("Port"), std::nullopt);
  EXPECT_EQ(message->number("Bad"), std::nullopt);
  EXPECT_EQ(message->text("Uid"), "PLDEV");
  // hasAll asks only whether the keys are there: "Bad" counts although its value, a bare JSON
  // number, cannot be read by number().
  EXPECT_TRUE(message->hasAll({"Type", "Bad"}));
  EXPECT_FALSE(message->hasAll({"Type", "Key"}));
}

TEST(P2PMessage, CandidatesComeLocalThenPublicThenRelays) {
  const auto message = parseExact(R"({
    "PeerLocalIP": [{"IP":"192.168.1.5"}, {"NoIP":"1"}, {"IP":"not an address"}, {"IP":"10.0.0.2"}],
    "PeerLocalPort": "41000",
    "PeerPublicIP": "203.0.113.9", "PeerPublicPort": "52000",
    "RelayAddress": [{"IP":"198.51.100.1","Port":"9730"}, {"IP":"198.51.100.2"}]
  })");
  ASSERT_TRUE(message);
  // The local addresses share the one PeerLocalPort, and entries without a usable IP drop out, so
  // two of the four remain, both on 41000. A relay brings its own port, which is why the second
  // one, having none, is left out.
  const std::vector<P2PCandidate> expected = {
      {*UdpEndpoint::parse("192.168.1.5", 41000), P2PLinkLocal},
      {*UdpEndpoint::parse("10.0.0.2", 41000), P2PLinkLocal},
      {*UdpEndpoint::parse("203.0.113.9", 52000), P2PLinkPublic},
      {*UdpEndpoint::parse("198.51.100.1", 9730), P2PLinkRelay},
  };
  EXPECT_EQ(message->peerCandidates(), expected);
}

TEST(P2PMessage, BuiltMessagesReadBack) {
  P2PMessages::PeerInfo info;
  info.selfPublic = *UdpEndpoint::parse("203.0.113.1", 40001);
  info.uid = "PLDEV000000000000001";
  info.peerLocalIps = {"192.168.1.5"};
  info.peerLocalPort = 41000;
  info.peerPublic = *UdpEndpoint::parse("203.0.113.9", 52000);
  info.relays = {*UdpEndpoint::parse("198.51.100.1", 9729)};
  const auto reply = P2PMessages::connectReply(info);
  EXPECT_NE(reply.find("\n\t"), std::string::npos) << "printed formatted, as cJSON_Print does";
  const auto message = parseExact(reply);
  ASSERT_TRUE(message);
  EXPECT_TRUE(
      message->hasAll({"PublicIP", "PublicPort", "Key", "Uid", "Online", "NatType", "PeerPublicIP",
                       "PeerPublicPort", "PeerLocalIP", "PeerLocalPort", "RelayAddress"}));
  // One local address, one public address and one relay.
  EXPECT_EQ(message->peerCandidates().size(), 3u);
  const auto info2 = parseExact(P2PMessages::connectInfo(info));
  ASSERT_TRUE(info2);
  EXPECT_FALSE(info2->hasAll({"PublicIP"})) << "connect info names only the peer";
  EXPECT_EQ(parseExact(P2PMessages::connectRequest({""}, "u", 45000))->ipList("LocalIp"),
            std::vector<std::string>{""});
}

TEST(P2PDatagram, HeadAndRelayTrailer) {
  const std::string uid = "PLDEV000000000000001";
  const auto relayed = encodeP2PData(P2PMsgRelayedToApp, P2PChannelRaw,
                                     {reinterpret_cast<const uint8_t*>("abc"), 3}, uid);
  ASSERT_EQ(relayed.size(), 6u + 3 + 20);
  const auto datagram = P2PDatagram::parse(relayed);
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->head.type, P2PMsgRelayedToApp);
  EXPECT_EQ(datagram->head.channel, P2PChannelRaw);
  EXPECT_EQ(datagram->relayedPayload(uid).size(), 3u);
  // With a foreign uid nothing is cut off: 3 bytes of payload and 20 of trailer give 23.
  EXPECT_EQ(datagram->relayedPayload("PLDEV999999999999999").size(), 23u)
      << "a trailer naming someone else is payload";
  // A head with nothing behind it is refused, and so is one byte more than 1500.
  const std::vector<uint8_t> sixBytes(6), tooLong(1501);
  EXPECT_FALSE(P2PDatagram::parse(sixBytes));
  EXPECT_FALSE(P2PDatagram::parse(tooLong));
  const auto direct = encodeP2PData(P2PMsgData, -2, {}, uid);
  EXPECT_EQ(direct.size(), 6u) << "direct data carries no trailer";
  // The channel follows the two-byte type, low byte first: -2 is 0xfffe, sent as fe ff.
  EXPECT_EQ(direct[2], 0xfe);
  EXPECT_EQ(direct[3], 0xff);
}

}  // namespace
}  // namespace devlink

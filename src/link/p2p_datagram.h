#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Every P2P datagram: a 6-byte little-endian head {u16 type, i16 channel, u16 reserved} and at
// most 1,494 payload bytes. Data datagrams carry a channel's bytes, control ones JSON text.
namespace devlink {

enum P2P_MsgType : uint16_t {
  P2PMsgLogin = 1,
  P2PMsgLoginReply = 2,
  P2PMsgNatReport = 4,
  P2PMsgConnectRequest = 6,
  P2PMsgConnectReply = 7,
  P2PMsgConnectInfo = 10,
  P2PMsgShakehand = 11,
  P2PMsgShakehandReply = 12,
  P2PMsgData = 13,
  P2PMsgHeartbeat = 14,
  P2PMsgRelayInfo = 15,
  P2PMsgRelayReply = 16,
  P2PMsgPunch = 17,
  P2PMsgRelayedToDevice = 18,
  P2PMsgRelayedToApp = 19,
  P2PMsgDelayTest = 20,
};

enum P2PChannel : int16_t {
  P2PChannelKcp1 = 1,
  P2PChannelKcp2 = 2,
  P2PChannelRaw = 3,
  P2PChannelDelayTest = 4,
  P2PChannelRelayAddress = 110,
};

enum P2PLinkType : int32_t {
  P2PLinkLocal = 0,
  P2PLinkPublic = 1,
  P2PLinkRelay = 2,
};

constexpr size_t kP2PDatagramMax = 1500;
constexpr size_t kP2PHeadSize = 6;
constexpr size_t kP2PPayloadMax = kP2PDatagramMax - kP2PHeadSize;  // 1,494
constexpr size_t kP2PUidTrailer = 20;
constexpr size_t kP2PRelayedPayloadMax = kP2PPayloadMax - kP2PUidTrailer;  // 1,474

struct P2P_PacketHead {
  uint16_t type = 0;
  int16_t channel = 0;
  uint16_t reserved = 0;
};

// A received datagram cut into head and payload; nullopt for 6 bytes or less.
struct P2PDatagram {
  P2P_PacketHead head;
  std::span<const uint8_t> payload;

  static std::optional<P2PDatagram> parse(std::span<const uint8_t> bytes);
  // The payload of a relayed data datagram without its uid trailer, when the trailer names
  // `uid`; relays may or may not strip it.
  std::span<const uint8_t> relayedPayload(const std::string& uid) const;
};

std::vector<uint8_t> encodeP2PDatagram(const P2P_PacketHead& head,
                                       std::span<const uint8_t> payload);
std::vector<uint8_t> encodeP2PControl(uint16_t type, const std::string& json);
// A data datagram: direct (type 13), or relayed (type 18 or 19) with the uid's first 20 bytes,
// NUL-padded, after the payload.
std::vector<uint8_t> encodeP2PData(uint16_t type, int16_t channel, std::span<const uint8_t> payload,
                                   const std::string& uid);

}  // namespace devlink

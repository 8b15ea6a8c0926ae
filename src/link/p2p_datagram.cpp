/*
 * Converts between raw datagram bytes and a head with its payload, for both directions. The
 * control and data encoders build on encodeP2PDatagram and return buffers of their own, while
 * parsed payloads are views into the received bytes and must not outlive them.
 */
#include "p2p_datagram.h"

#include <algorithm>
#include <cstring>

#include "wire/little_endian.h"

namespace devlink {

std::optional<P2PDatagram> P2PDatagram::parse(std::span<const uint8_t> bytes) {
  // A bare 6-byte head is rejected, so a parsed payload holds at least one byte.
  if (bytes.size() <= kP2PHeadSize || bytes.size() > kP2PDatagramMax) return std::nullopt;
  P2PDatagram datagram;
  datagram.head.type = getLittleEndian<uint16_t>(bytes.data());
  datagram.head.channel = getLittleEndian<int16_t>(bytes.data() + 2);
  datagram.head.reserved = getLittleEndian<uint16_t>(bytes.data() + 4);
  datagram.payload = bytes.subspan(kP2PHeadSize);
  return datagram;
}

std::span<const uint8_t> P2PDatagram::relayedPayload(const std::string& uid) const {
  if (payload.size() < kP2PUidTrailer) return payload;
  // Built the same way as the trailer in encodeP2PData: a 5-character uid is compared as 5
  // characters and 15 zero bytes. With a match, a 100-byte payload shrinks to 80.
  uint8_t expected[kP2PUidTrailer] = {};
  std::memcpy(expected, uid.data(), std::min(uid.size(), kP2PUidTrailer));
  const auto trailer = payload.last(kP2PUidTrailer);
  if (!std::equal(trailer.begin(), trailer.end(), expected)) return payload;
  return payload.first(payload.size() - kP2PUidTrailer);
}

std::vector<uint8_t> encodeP2PDatagram(const P2P_PacketHead& head,
                                       std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(kP2PHeadSize + payload.size());
  putLittleEndian<uint16_t>(out.data(), head.type);
  putLittleEndian<int16_t>(out.data() + 2, head.channel);
  putLittleEndian<uint16_t>(out.data() + 4, head.reserved);
  std::copy(payload.begin(), payload.end(), out.begin() + kP2PHeadSize);
  return out;
}

std::vector<uint8_t> encodeP2PControl(uint16_t type, const std::string& json) {
  return encodeP2PDatagram({type, 0, 0},
                           {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
}

std::vector<uint8_t> encodeP2PData(uint16_t type, int16_t channel, std::span<const uint8_t> payload,
                                   const std::string& uid) {
  auto out = encodeP2PDatagram({type, channel, 0}, payload);
  // Direct datagrams leave `uid` unused. For relayed ones the largest payload, 1,474 bytes, gives
  // 6 + 1,474 + 20 = 1,500, just what parse accepts.
  if (type != P2PMsgData) {
    uint8_t trailer[kP2PUidTrailer] = {};
    std::memcpy(trailer, uid.data(), std::min(uid.size(), kP2PUidTrailer));
    out.insert(out.end(), trailer, trailer + kP2PUidTrailer);
  }
  return out;
}

}  // namespace devlink

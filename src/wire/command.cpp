/*
 * Turns device messages into bytes and reads their headers back. encodeDeviceCommand checks what
 * the app sends and passes it to encodeMessage, which puts an encoded Command header before the
 * payload.
 */
#include "wire/command.h"

#include <algorithm>
#include <string>

#include "wire/little_endian.h"

namespace devlink {

// The media codes 2, 3 and 4 become events 1, 2 and 3; other codes pass through, so 101 stays 101.
int relayEventForCode(int cmd) {
  switch (cmd) {
    case CommandCodeRelayH264KeyFrame:
      return RelayEventH264KeyFrame;
    case CommandCodeRelayH264Frame:
      return RelayEventH264Frame;
    case CommandCodeRelayAACFrame:
      return RelayEventAACFrame;
    default:
      return cmd;
  }
}

std::array<uint8_t, Command::kSize> Command::encode() const {
  // Zero-filled, so padding bytes 2 and 3 go out as zero.
  std::array<uint8_t, kSize> out{};
  putLittleEndian(out.data(), cmd);
  putLittleEndian(out.data() + 4, len);
  return out;
}

Command Command::decode(std::span<const uint8_t, kSize> bytes) {
  return Command{getLittleEndian<uint16_t>(bytes.data()),
                 getLittleEndian<int32_t>(bytes.data() + 4)};
}

std::vector<uint8_t> encodeMessage(uint16_t cmd, std::span<const uint8_t> payload) {
  // len is a signed 32-bit field; a larger size would not survive the cast below.
  if (payload.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw CommandError("payload too large for a device message");
  }
  const auto header = Command{cmd, static_cast<int32_t>(payload.size())}.encode();
  // Sized once and copied into: an insert after the header draws a false bounds warning from
  // GCC 12 at -O2.
  std::vector<uint8_t> message(header.size() + payload.size());
  const auto body = std::copy(header.begin(), header.end(), message.begin());
  std::copy(payload.begin(), payload.end(), body);
  return message;
}

std::vector<uint8_t> encodeDeviceCommand(int cmd, std::span<const uint8_t> payload,
                                         std::size_t maxPayload) {
  // Checked before the narrowing cast below, which could otherwise change a code silently. Code
  // 100 with a 4-byte payload gives 12 bytes, starting 64 00 00 00 04 00 00 00.
  if (cmd < 0 || cmd > Command::kMaxSentCode) {
    throw CommandError("command code " + std::to_string(cmd) + " does not fit 8 bits");
  }
  if (payload.size() > maxPayload) {
    throw CommandError("payload of " + std::to_string(payload.size()) +
                       " bytes over the limit of " + std::to_string(maxPayload));
  }
  return encodeMessage(static_cast<uint16_t>(cmd), payload);
}

}  // namespace devlink

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace devlink {

// One recording on the device's card. On the wire 28 bytes, little-endian, packed to 4 bytes
// (natural packing would give 32, so it is never copied as a C struct).
struct FH61RecM_RECINFO_t {
  static constexpr std::size_t kSize = 28;

  uint64_t beginTime = 0;  // microseconds since 1970
  uint64_t endTime = 0;    // microseconds since 1970
  uint64_t recSize = 0;
  int8_t dataType = 0;

  std::array<uint8_t, kSize> encode() const;
  static FH61RecM_RECINFO_t decode(std::span<const uint8_t, kSize> bytes);
  // The records of a list reply: size / 28 of them; a remainder is ignored.
  static std::vector<FH61RecM_RECINFO_t> decodeList(std::span<const uint8_t> bytes);

  bool operator==(const FH61RecM_RECINFO_t&) const = default;
};

// The payload asking for the recordings of a time span. On the wire 24 bytes, little-endian.
struct PlaybackVideoListRequest {
  static constexpr std::size_t kSize = 24;

  uint64_t startTime = 0;  // microseconds since 1970
  uint64_t endTime = 0;    // microseconds since 1970
  uint32_t maxCount = 50;
  uint32_t reserved = 0;

  std::array<uint8_t, kSize> encode() const;
};

}  // namespace devlink

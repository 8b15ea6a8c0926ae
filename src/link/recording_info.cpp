/*
 * Converts recording records and the list request between structs and packed little-endian bytes,
 * field by field at fixed offsets, with decodeList cutting a reply into slices for decode.
 */
#include "link/recording_info.h"

#include "wire/little_endian.h"

namespace devlink {

std::array<uint8_t, FH61RecM_RECINFO_t::kSize> FH61RecM_RECINFO_t::encode() const {
  std::array<uint8_t, kSize> out{};
  putLittleEndian(out.data(), beginTime);
  putLittleEndian(out.data() + 8, endTime);
  putLittleEndian(out.data() + 16, recSize);
  // The type takes one byte at 24; bytes 25 to 27 are padding and stay zero because out starts
  // zeroed.
  putLittleEndian(out.data() + 24, dataType);
  return out;
}

FH61RecM_RECINFO_t FH61RecM_RECINFO_t::decode(std::span<const uint8_t, kSize> bytes) {
  const uint8_t* p = bytes.data();
  return FH61RecM_RECINFO_t{getLittleEndian<uint64_t>(p), getLittleEndian<uint64_t>(p + 8),
                            getLittleEndian<uint64_t>(p + 16), getLittleEndian<int8_t>(p + 24)};
}

std::vector<FH61RecM_RECINFO_t> FH61RecM_RECINFO_t::decodeList(std::span<const uint8_t> bytes) {
  std::vector<FH61RecM_RECINFO_t> records;
  records.reserve(bytes.size() / kSize);
  // For 60 bytes, records start at 0 and 28; at 56 the sum is 84, so the loop ends.
  for (std::size_t at = 0; at + kSize <= bytes.size(); at += kSize) {
    records.push_back(decode(bytes.subspan(at).first<kSize>()));
  }
  return records;
}

std::array<uint8_t, PlaybackVideoListRequest::kSize> PlaybackVideoListRequest::encode() const {
  std::array<uint8_t, kSize> out{};
  putLittleEndian(out.data(), startTime);
  putLittleEndian(out.data() + 8, endTime);
  putLittleEndian(out.data() + 16, maxCount);
  putLittleEndian(out.data() + 20, reserved);
  return out;
}

}  // namespace devlink

#include "length_decoder.h"

namespace devsim {
namespace {

constexpr uint32_t kSsidMarker = 1099;
constexpr uint32_t kKeyMarker = 1199;
constexpr uint32_t kEncryptedKeyMarker = 1200;
constexpr uint32_t kFreeMarker = 1149;
constexpr uint32_t kOffset = 28;
constexpr uint32_t kBase = 593;
// The longest pass there can be: three fields of at most 1572 bytes.
constexpr size_t kWindow = 3 * (2 + 2 * 1572) + 8;

bool isMarker(uint32_t length) {
  return length == kSsidMarker || length == kKeyMarker || length == kEncryptedKeyMarker ||
         length == kFreeMarker;
}

}  // namespace

LengthDecoder::LengthDecoder(uint32_t syncLength1, uint32_t syncLength2)
    : sync1_(syncLength1), sync2_(syncLength2) {}

std::optional<std::string> LengthDecoder::decodeField(const std::vector<uint32_t>& entries) {
  if (entries.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  uint32_t previous = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const uint32_t e = entries[k];
    if (e < kBase || e > kBase + 255) return std::nullopt;
    const uint32_t nibble = (e - kBase) & 15;
    if (((e - kBase) >> 4) != (previous ^ (k % 16))) return std::nullopt;
    if (k % 2 == 0)
      bytes.push_back(char(nibble << 4));
    else
      bytes.back() = char(uint8_t(bytes.back()) | nibble);
    previous = nibble;
  }
  return bytes;
}

void LengthDecoder::feed(uint32_t length) {
  if (length == sync1_ || length == sync2_) {
    lastSync_ = length == sync1_ ? 0 : 1;
    return;
  }
  if (length < kOffset) {
    lastSync_ = -1;
    return;
  }
  window_.push_back({length, lastSync_});
  lastSync_ = -1;
  if (window_.size() > kWindow)
    window_.erase(window_.begin(), window_.begin() + long(window_.size() - kWindow));
  // A marker closes the field before it, whose own marker lies further back.
  if (isMarker(length) && window_.size() >= 2) {
    for (size_t i = window_.size() - 1; i-- > 0;) {
      if (isMarker(window_[i].length)) {
        tryField(i);
        break;
      }
    }
    if (length == kSsidMarker && window_.size() >= 2) {
      // A key field followed straight by the next pass's name: no free data was sent.
      for (size_t i = window_.size() - 1; i-- > 0;) {
        if (!isMarker(window_[i].length)) continue;
        if ((window_[i].length == kKeyMarker || window_[i].length == kEncryptedKeyMarker) && key_)
          sawNoFree_ = true;
        break;
      }
    }
  }
}

void LengthDecoder::tryField(size_t markerAt) {
  const uint32_t marker = window_[markerAt].length;
  const size_t end = window_.size() - 1;  // the next marker
  if (end < markerAt + 2) return;
  const uint32_t count = window_[markerAt + 1].length - kOffset;
  if (end - markerAt - 2 != size_t(count) * 2) return;
  // Indexes of the whole list: the name's marker is 0, so the key's marker is even and every
  // field's marker lies on an even index.
  for (size_t i = markerAt; i < end; ++i)
    if (window_[i].parity != int((i - markerAt) % 2)) return;
  std::vector<uint32_t> entries;
  for (size_t i = markerAt + 2; i < end; ++i) entries.push_back(window_[i].length);
  const auto bytes = decodeField(entries);
  if (!bytes) return;
  if (marker == kSsidMarker)
    ssid_ = bytes;
  else if (marker == kFreeMarker)
    free_ = bytes;
  else {
    key_ = bytes;
    encrypted_ = marker == kEncryptedKeyMarker;
  }
}

std::optional<LengthDecoder::Result> LengthDecoder::result() const {
  if (!ssid_ || !key_ || (!free_ && !sawNoFree_)) return std::nullopt;
  return Result{*ssid_, *key_, free_.value_or(std::string()), encrypted_};
}

}  // namespace devsim

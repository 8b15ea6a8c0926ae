/*
 * Assembles messages by alternating between a fixed-size header and the payload it declares. A
 * caller either fills next() completely and then calls complete(), or passes chunks of any size to
 * feed(), which takes the same steps. The payload buffer is allocated once at the limit and
 * reused.
 */
#include "link/command_reader.h"

#include <algorithm>
#include <cstring>

namespace devlink {

CommandReader::CommandReader(std::size_t maxPayload) : body_(maxPayload) {}

std::span<uint8_t> CommandReader::next() {
  if (state_ == State::Header) return {headerBytes_, Command::kSize};
  return {body_.data(), static_cast<std::size_t>(header_.len)};
}

CommandReader::Step CommandReader::complete() {
  if (state_ == State::Payload) {
    state_ = State::Header;
    return Step::Message;
  }
  header_ = Command::decode(headerBytes_);
  if (header_.len < 0 || static_cast<std::size_t>(header_.len) > body_.size()) {
    return Step::BadLength;
  }
  // An empty payload completes the message at once, so next() does not ask for a read of zero
  // bytes.
  if (header_.len == 0) return Step::Message;
  state_ = State::Payload;
  return Step::NeedMore;
}

std::span<const uint8_t> CommandReader::payload() const {
  if (header_.len <= 0 || static_cast<std::size_t>(header_.len) > body_.size()) return {};
  return {body_.data(), static_cast<std::size_t>(header_.len)};
}

bool CommandReader::feed(
    std::span<const uint8_t> bytes,
    const std::function<void(const Command&, std::span<const uint8_t>)>& onMessage) {
  while (!broken_ && !bytes.empty()) {
    const auto target = next();
    // Copies what the current read still lacks: an 8-byte header arriving as 5 and 3 bytes leaves
    // filled_ at 5 between calls.
    const std::size_t n = std::min(target.size() - filled_, bytes.size());
    std::memcpy(target.data() + filled_, bytes.data(), n);
    filled_ += n;
    bytes = bytes.subspan(n);
    if (filled_ < target.size()) break;
    filled_ = 0;
    switch (complete()) {
      case Step::Message:
        onMessage(header_, payload());
        break;
      case Step::BadLength:
        broken_ = true;
        break;
      case Step::NeedMore:
        break;
    }
  }
  return !broken_;
}

}  // namespace devlink

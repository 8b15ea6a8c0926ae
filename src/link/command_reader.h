#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "wire/command.h"

namespace devlink {

// Cuts device messages out of a byte stream with an explicit read state: an 8-byte header,
// then exactly `len` payload bytes. A `len` that is negative or over the limit is an error,
// never a read into a buffer it does not fit.
class CommandReader {
 public:
  enum class State { Header, Payload };
  enum class Step { NeedMore, Message, BadLength };

  explicit CommandReader(std::size_t maxPayload);

  // Where the next read goes: exactly this many bytes, all of them.
  std::span<uint8_t> next();
  // The read asked for by next() has been filled.
  Step complete();

  // The message of the last Step::Message (or the bad header of Step::BadLength); the payload
  // is valid until the next read.
  const Command& header() const { return header_; }
  std::span<const uint8_t> payload() const;
  State state() const { return state_; }
  std::size_t maxPayload() const { return body_.size(); }

  // Takes any chunk of the stream and calls `onMessage` for each whole message in it; returns
  // false once a bad length was seen (the stream cannot be resynchronised after that).
  bool feed(std::span<const uint8_t> bytes,
            const std::function<void(const Command&, std::span<const uint8_t>)>& onMessage);

 private:
  State state_ = State::Header;
  bool broken_ = false;
  std::size_t filled_ = 0;  // bytes of the current read taken by feed()
  uint8_t headerBytes_[Command::kSize] = {};
  Command header_;
  std::vector<uint8_t> body_;
};

}  // namespace devlink

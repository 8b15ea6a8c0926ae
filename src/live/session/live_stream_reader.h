#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "link/command_reader.h"

namespace live {

// Cuts the device messages out of what the P2P stream channel delivers, one KCP message at a
// time; a message may span several of them. A header whose `len` is negative or does not fit
// the read buffer drops every byte held and the rest of that KCP message: cutting starts afresh
// at the next one.
class LiveStreamReader {
 public:
  // The read buffer of the read loop: a message and its header must fit it.
  static constexpr std::size_t kReadBuffer = 200'000;

  using OnMessage = std::function<void(const devlink::Command&, std::span<const uint8_t>)>;

  LiveStreamReader();

  // False when a bad length was met in these bytes.
  bool feed(std::span<const uint8_t> bytes, const OnMessage& onMessage);
  // Drops what is held.
  void reset();

 private:
  devlink::CommandReader reader_;
};

// Whether an H.264 frame (Annex B) holds an IDR picture or a sequence parameter set.
bool isH264KeyFrame(const uint8_t* data, std::size_t len);

// The time of an audio block the frame parser hands on: the parser gives the data right behind
// the block's 28-byte frame information, which starts with the time.
uint64_t audioBlockTime(const unsigned char* data);

}  // namespace live

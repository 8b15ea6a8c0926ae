// The file client reads reply lines from a device on the network.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/sd_card_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const size_t end = devlink::SdCardReply::headEnd(received).value_or(size);
  const auto reply = devlink::SdCardReply::parse(std::string(received.substr(0, end)));
  (void)devlink::SdCardReply::count(reply.fileNumber, INT32_MAX);
  (void)devlink::SdCardReply::count(reply.fileSize);
  return 0;
}

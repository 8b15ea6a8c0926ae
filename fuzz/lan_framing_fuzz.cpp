// The LAN link cuts device messages out of whatever the device sends, in chunks of any size;
// the same bytes also arrive as UDP command answers and recording lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/command_reader.h"
#include "link/local_connection_manager.h"
#include "link/recording_info.h"
#include "link/udp_command_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace devlink;
  if (size < 1) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  std::span<const uint8_t> in(data + 1, size - 1);

  std::string uid;
  UdpCommandExchange::parseAnswer(in, uid);

  CommandReader reader(LocalConnectionManager::kMaxPayload);
  std::size_t records = 0;
  while (!in.empty()) {
    const auto piece = in.first(std::min(chunk, in.size()));
    in = in.subspan(piece.size());
    const bool ok = reader.feed(piece, [&](const Command& h, std::span<const uint8_t> payload) {
      if (h.len != static_cast<int32_t>(payload.size())) __builtin_trap();
      if (h.cmd == CommandCodeGetPlaybackListReply) {
        records += FH61RecM_RECINFO_t::decodeList(payload).size();
      }
    });
    if (!ok) break;
  }
  return static_cast<int>(records & 0);
}

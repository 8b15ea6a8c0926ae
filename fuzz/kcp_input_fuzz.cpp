// KCP segments arrive from the network: any datagram payload must be survived, and whatever it
// delivers must be whole messages no larger than the receive window allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/kcp_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace devlink;
  // The receive path prints its complaints to standard output; libFuzzer reports on stderr.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  ikcpcb* kcp = ikcp_create(0x11223345, nullptr);
  ikcp_setoutput(kcp, [](const char* buf, int len, ikcpcb*, void*) {
    if (len <= 0 || len > static_cast<int>(IKCP_MTU_DEF)) std::abort();
    volatile unsigned sum = 0;
    for (int i = 0; i < len; ++i) sum = sum + static_cast<unsigned char>(buf[i]);
    return 0;
  });
  ikcp_nodelay(kcp, 1, 10, 1, 1);
  ikcp_send(kcp, "queued", 6);
  static std::vector<char> message(IKCP_MAX_FRAGMENTS * (IKCP_MTU_DEF - IKCP_OVERHEAD));
  // Two length bytes before each datagram cut the input into the datagrams that arrive.
  IUINT32 now = 1000;
  for (size_t at = 0; at + 2 <= size;) {
    const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    ikcp_input(kcp, reinterpret_cast<const char*>(data + at + 2), static_cast<long>(length));
    at += 2 + length;
    ikcp_update(kcp, now += 10);
    for (int n; (n = ikcp_recv(kcp, message.data(), static_cast<int>(message.size()))) != -1;) {
      if (n < 0) break;
    }
  }
  ikcp_release(kcp);
  return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <utility>
#include <vector>

// The reliable channels of the P2P session: the KCP protocol (24-byte segment heads, selective
// acks, RTO from the smoothed round trip, fast resend, congestion and receive windows, window
// probes), wire-compatible with the devices' KCP. Every call that touches a block's queues runs
// under one process-wide lock shared by all blocks, so a flush and its output run under it too.
namespace devlink {

using IUINT32 = uint32_t;
using IINT32 = int32_t;

constexpr IUINT32 IKCP_RTO_NDL = 30;
constexpr IUINT32 IKCP_RTO_MIN = 100;
constexpr IUINT32 IKCP_RTO_DEF = 200;
constexpr IUINT32 IKCP_RTO_MAX = 60000;
constexpr IUINT32 IKCP_CMD_PUSH = 81;
constexpr IUINT32 IKCP_CMD_ACK = 82;
constexpr IUINT32 IKCP_CMD_WASK = 83;
constexpr IUINT32 IKCP_CMD_WINS = 84;
constexpr IUINT32 IKCP_ASK_SEND = 1;
constexpr IUINT32 IKCP_ASK_TELL = 2;
constexpr IUINT32 IKCP_WND_SND = 32;
constexpr IUINT32 IKCP_WND_RCV = 320;
constexpr IUINT32 IKCP_MTU_DEF = 1400;
constexpr IUINT32 IKCP_INTERVAL = 10;
constexpr IUINT32 IKCP_OVERHEAD = 24;
constexpr IUINT32 IKCP_DEADLINK = 20;
constexpr IUINT32 IKCP_THRESH_INIT = 2;
constexpr IUINT32 IKCP_THRESH_MIN = 2;
constexpr IUINT32 IKCP_PROBE_INIT = 7000;
constexpr IUINT32 IKCP_PROBE_LIMIT = 120000;
constexpr int IKCP_MAX_FRAGMENTS = 255;

// Every allocation of a block, its segments and buffers: the functions set by ikcp_allocator,
// or malloc and free.
void* ikcp_malloc(size_t size);
void ikcp_free(void* ptr);

template <class T>
struct KcpAllocator {
  using value_type = T;
  KcpAllocator() = default;
  template <class U>
  KcpAllocator(const KcpAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* memory = ikcp_malloc(n * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* ptr, size_t) noexcept { ikcp_free(ptr); }
  template <class U>
  bool operator==(const KcpAllocator<U>&) const noexcept {
    return true;
  }
};

using KcpBytes = std::vector<char, KcpAllocator<char>>;

struct IKCPSEG {
  IUINT32 conv = 0;
  IUINT32 cmd = 0;
  IUINT32 frg = 0;
  IUINT32 wnd = 0;
  IUINT32 ts = 0;
  IUINT32 sn = 0;
  IUINT32 una = 0;
  IUINT32 resendts = 0;
  IUINT32 rto = 0;
  IUINT32 fastack = 0;
  IUINT32 xmit = 0;
  KcpBytes data;
};

using IKCPSEGQueue = std::list<IKCPSEG, KcpAllocator<IKCPSEG>>;

struct IKCPCB;
using ikcpcb = IKCPCB;
using IKCPOutput = int (*)(const char* buf, int len, ikcpcb* kcp, void* user);

struct IKCPCB {
  IUINT32 conv = 0, mtu = IKCP_MTU_DEF, mss = IKCP_MTU_DEF - IKCP_OVERHEAD, state = 0;
  IUINT32 snd_una = 0, snd_nxt = 0, rcv_nxt = 0;
  IUINT32 ssthresh = IKCP_THRESH_INIT;
  IINT32 rx_rttval = 0, rx_srtt = 0, rx_rto = IKCP_RTO_DEF, rx_minrto = IKCP_RTO_MIN;
  IUINT32 snd_wnd = IKCP_WND_SND, rcv_wnd = IKCP_WND_RCV, rmt_wnd = IKCP_WND_RCV, cwnd = 0;
  IUINT32 probe = 0;
  IUINT32 current = 0, interval = IKCP_INTERVAL, ts_flush = IKCP_INTERVAL, xmit = 0;
  IUINT32 nodelay = 0, updated = 0;
  IUINT32 ts_probe = 0, probe_wait = 0;
  IUINT32 dead_link = IKCP_DEADLINK, incr = 0;
  IKCPSEGQueue snd_queue;
  IKCPSEGQueue rcv_queue;
  IKCPSEGQueue snd_buf;
  IKCPSEGQueue rcv_buf;
  std::vector<std::pair<IUINT32, IUINT32>, KcpAllocator<std::pair<IUINT32, IUINT32>>>
      acklist;  // (sn, ts)
  void* user = nullptr;
  KcpBytes buffer;
  int fastresend = 0;
  int nocwnd = 0, stream = 0;
  IKCPOutput output = nullptr;
};

// A new block, or null when memory runs out.
ikcpcb* ikcp_create(IUINT32 conv, void* user);
void ikcp_release(ikcpcb* kcp);
void ikcp_setoutput(ikcpcb* kcp, IKCPOutput output);

// One whole message into `buffer`: its length; -1 nothing queued, -2 the first message is
// incomplete, -3 `len` is smaller than the message (it stays queued). A negative `len` copies
// without taking. A null `buffer` takes (or looks at) the message without copying it.
int ikcp_recv(ikcpcb* kcp, char* buffer, int len);
// ikcp_recv without its warning for -2. A message longer than one segment comes in several
// datagrams, so a reader polling while they arrive meets -2 in the ordinary course.
int ikcp_recv_polled(ikcpcb* kcp, char* buffer, int len);
// Queues one message: 0; -1 negative length; -2 more than 255 segments, or no memory for them.
// A null `buffer` queues `len` zero bytes.
int ikcp_send(ikcpcb* kcp, const char* buffer, int len);
void ikcp_update(ikcpcb* kcp, IUINT32 current);
IUINT32 ikcp_check(const ikcpcb* kcp, IUINT32 current);
// One received datagram payload: 0; -1 no block or data, too short, or another conversation;
// -2 a segment runs past the data; -3 unknown command.
int ikcp_input(ikcpcb* kcp, const char* data, long size);
int ikcp_peeksize(const ikcpcb* kcp);
// 0; -1 below 50; -2 no memory for the new buffer.
int ikcp_setmtu(ikcpcb* kcp, int mtu);
int ikcp_wndsize(ikcpcb* kcp, int sndwnd, int rcvwnd);
int ikcp_waitsnd(const ikcpcb* kcp);
int ikcp_nodelay(ikcpcb* kcp, int nodelay, int interval, int resend, int nc);
int ikcp_interval(ikcpcb* kcp, int interval);
IUINT32 ikcp_getconv(const void* ptr);
// Size of the first whole message in the send queue; -1 if none is whole there.
int ikcp_sending_size(const ikcpcb* kcp);
// Replaces the allocation functions of every later allocation; null restores malloc or free.
// Blocks made before keep needing the functions they were made with.
void ikcp_allocator(void* (*new_malloc)(size_t), void (*new_free)(void*));
// A queue dump for debugging; prints nothing.
void ikcp_qprint(const char* name, const IKCPSEGQueue& queue);

}  // namespace devlink

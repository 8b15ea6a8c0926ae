#pragma once

#include <cstdint>
#include <deque>
#include <list>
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
  std::vector<char> data;
};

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
  std::deque<IKCPSEG> snd_queue;
  std::deque<IKCPSEG> rcv_queue;
  std::list<IKCPSEG> snd_buf;
  std::list<IKCPSEG> rcv_buf;
  std::vector<std::pair<IUINT32, IUINT32>> acklist;  // (sn, ts)
  void* user = nullptr;
  std::vector<char> buffer;
  int fastresend = 0;
  int nocwnd = 0, stream = 0;
  IKCPOutput output = nullptr;
};

ikcpcb* ikcp_create(IUINT32 conv, void* user);
void ikcp_release(ikcpcb* kcp);
void ikcp_setoutput(ikcpcb* kcp, IKCPOutput output);

// One whole message into `buffer`: its length; -1 nothing queued, -2 the first message is
// incomplete, -3 `len` is smaller than the message (it stays queued). A negative `len` copies
// without taking.
int ikcp_recv(ikcpcb* kcp, char* buffer, int len);
// Queues one message: 0; -1 negative length; -2 more than 255 segments.
int ikcp_send(ikcpcb* kcp, const char* buffer, int len);
void ikcp_update(ikcpcb* kcp, IUINT32 current);
IUINT32 ikcp_check(const ikcpcb* kcp, IUINT32 current);
// One received datagram payload: 0; -1 no block or data, too short, or another conversation;
// -2 a segment runs past the data; -3 unknown command.
int ikcp_input(ikcpcb* kcp, const char* data, long size);
int ikcp_peeksize(const ikcpcb* kcp);
int ikcp_setmtu(ikcpcb* kcp, int mtu);
int ikcp_wndsize(ikcpcb* kcp, int sndwnd, int rcvwnd);
int ikcp_waitsnd(const ikcpcb* kcp);
int ikcp_nodelay(ikcpcb* kcp, int nodelay, int interval, int resend, int nc);
int ikcp_interval(ikcpcb* kcp, int interval);
IUINT32 ikcp_getconv(const void* ptr);
// Size of the first whole message in the send queue; -1 if none is whole there.
int ikcp_sending_size(const ikcpcb* kcp);

}  // namespace devlink

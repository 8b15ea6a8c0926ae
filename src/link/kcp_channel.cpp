/*
 * Runs a reliable, ordered transport over datagrams that the caller carries. ikcp_send cuts data
 * into snd_queue; ikcp_update sets the clock and, when a flush is due, moves segments into snd_buf
 * as the window allows and passes datagrams to the output callback. ikcp_input drops acknowledged
 * segments from snd_buf and sorts arriving data into rcv_buf, from which gapless runs go to
 * rcv_queue for ikcp_recv. The locking functions share one process-wide mutex and the internal
 * helpers expect it to be held. The output callback runs under it, so it must not call a locking
 * function here.
 */
#include "kcp_channel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "wire/little_endian.h"

namespace devlink {

namespace {

std::atomic<void* (*)(size_t)> mallocHook{nullptr};
std::atomic<void (*)(void*)> freeHook{nullptr};

std::mutex& kcpLock() {
  static auto* mutex = new std::mutex;  // never destroyed: engine threads may outlive statics
  return *mutex;
}

// Signed distance between two wrapping 32-bit values, valid while they are less than 2^31 apart.
// For later 5 and earlier 0xfffffffe it gives 7, where a plain comparison would call 5 the older
// one.
IINT32 timediff(IUINT32 later, IUINT32 earlier) { return static_cast<IINT32>(later - earlier); }

// Writes the header alone; the caller copies the payload to the returned position. The offsets
// must match those read in ikcp_input.
char* encodeSegment(char* ptr, const IKCPSEG& seg) {
  auto* out = reinterpret_cast<uint8_t*>(ptr);
  putLittleEndian<uint32_t>(out, seg.conv);
  out[4] = static_cast<uint8_t>(seg.cmd);
  out[5] = static_cast<uint8_t>(seg.frg);
  putLittleEndian<uint16_t>(out + 6, static_cast<uint16_t>(seg.wnd));
  putLittleEndian<uint32_t>(out + 8, seg.ts);
  putLittleEndian<uint32_t>(out + 12, seg.sn);
  putLittleEndian<uint32_t>(out + 16, seg.una);
  putLittleEndian<uint32_t>(out + 20, static_cast<uint32_t>(seg.data.size()));
  return ptr + IKCP_OVERHEAD;
}

void output(ikcpcb* kcp, const char* data, int size) {
  if (size == 0 || !kcp->output) return;
  kcp->output(data, size, kcp, kcp->user);
}

// frg counts the fragments still to follow, so a front segment with frg 2 needs three segments
// queued. Returns -1 until the whole message is there.
int peeksize(const ikcpcb* kcp) {
  if (kcp->rcv_queue.empty()) return -1;
  const auto& first = kcp->rcv_queue.front();
  if (first.frg == 0) return static_cast<int>(first.data.size());
  if (kcp->rcv_queue.size() < first.frg + 1) return -1;
  int length = 0;
  for (const auto& seg : kcp->rcv_queue) {
    length += static_cast<int>(seg.data.size());
    if (seg.frg == 0) break;
  }
  return length;
}

// Segments move between queues by splicing, which allocates nothing and cannot fail.
void moveReadyToQueue(ikcpcb* kcp) {
  while (!kcp->rcv_buf.empty()) {
    if (kcp->rcv_buf.front().sn != kcp->rcv_nxt || kcp->rcv_queue.size() >= kcp->rcv_wnd) break;
    kcp->rcv_queue.splice(kcp->rcv_queue.end(), kcp->rcv_buf, kcp->rcv_buf.begin());
    kcp->rcv_nxt++;
  }
}

// Wide arithmetic: the sample comes from the peer's echo of a time stamp, so it can be as
// large as 2^31 ms, and the estimator's sums would overflow 32 bits.
void updateAck(ikcpcb* kcp, IINT32 rtt) {
  int64_t srtt = kcp->rx_srtt;
  int64_t rttval = kcp->rx_rttval;
  // Zero means no sample yet, which is why the smoothed value is kept at 1 or more below. With
  // srtt 100, rttval 50 and a sample of 140, rttval becomes 47 and srtt 105; at an interval of 100
  // the timeout is 105 + 188 = 293 before clamping.
  if (srtt == 0) {
    srtt = rtt;
    rttval = rtt / 2;
  } else {
    const int64_t delta = std::abs(rtt - srtt);
    rttval = (3 * rttval + delta) / 4;
    srtt = std::max<int64_t>((7 * srtt + rtt) / 8, 1);
  }
  kcp->rx_srtt = static_cast<IINT32>(srtt);
  kcp->rx_rttval = static_cast<IINT32>(rttval);
  const int64_t rto = srtt + std::max<int64_t>(kcp->interval, 4 * rttval);
  kcp->rx_rto = static_cast<IINT32>(std::clamp<int64_t>(rto, kcp->rx_minrto, IKCP_RTO_MAX));
}

// Recomputes the oldest unacknowledged number. Run it after removing segments from snd_buf,
// because the window and the acknowledgement range checks start from snd_una.
void shrinkBuf(ikcpcb* kcp) {
  kcp->snd_una = kcp->snd_buf.empty() ? kcp->snd_nxt : kcp->snd_buf.front().sn;
}

// Numbers outside snd_una to snd_nxt - 1 are ignored as old or not yet sent. snd_buf is in sn
// order, so the search ends at the first larger number.
void parseAck(ikcpcb* kcp, IUINT32 sn) {
  if (timediff(sn, kcp->snd_una) < 0 || timediff(sn, kcp->snd_nxt) >= 0) return;
  for (auto it = kcp->snd_buf.begin(); it != kcp->snd_buf.end(); ++it) {
    if (sn == it->sn) {
      kcp->snd_buf.erase(it);
      break;
    }
    if (timediff(sn, it->sn) < 0) break;
  }
}

// una is the next number the peer expects, so what lies below it has arrived: una 8 removes 6 and
// 7 but keeps 8.
void parseUna(ikcpcb* kcp, IUINT32 una) {
  while (!kcp->snd_buf.empty() && timediff(una, kcp->snd_buf.front().sn) > 0) {
    kcp->snd_buf.pop_front();
  }
}

// Counts how often a segment was passed over by a later acknowledgement. With 3, 4 and 5 in
// flight, an acknowledgement of 5 raises the count of 3 and 4. ikcp_input calls this once with the
// highest number, so one datagram adds at most 1.
void parseFastack(ikcpcb* kcp, IUINT32 sn) {
  if (timediff(sn, kcp->snd_una) < 0 || timediff(sn, kcp->snd_nxt) >= 0) return;
  for (auto& seg : kcp->snd_buf) {
    if (timediff(sn, seg.sn) < 0) break;
    if (sn != seg.sn) seg.fastack++;
  }
}

// Throws std::bad_alloc with nothing stored.
void parseData(ikcpcb* kcp, IKCPSEG&& newseg) {
  const IUINT32 sn = newseg.sn;
  if (timediff(sn, kcp->rcv_nxt + kcp->rcv_wnd) >= 0 || timediff(sn, kcp->rcv_nxt) < 0) return;
  // Searches from the back, since new data usually belongs at the end. The loop leaves `it` just
  // after the nearest smaller number, which keeps rcv_buf sorted and free of duplicates.
  auto it = kcp->rcv_buf.end();
  bool repeat = false;
  while (it != kcp->rcv_buf.begin()) {
    auto prev = std::prev(it);
    if (prev->sn == sn) {
      repeat = true;
      break;
    }
    if (timediff(sn, prev->sn) > 0) break;
    it = prev;
  }
  if (!repeat) kcp->rcv_buf.insert(it, std::move(newseg));
  moveReadyToQueue(kcp);
}

// Counts rcv_queue alone, so the advertised window shrinks when the application does not read, and
// reaches 0 when the queue is full.
IUINT32 wndUnused(const ikcpcb* kcp) {
  const auto queued = static_cast<IUINT32>(kcp->rcv_queue.size());
  return queued < kcp->rcv_wnd ? kcp->rcv_wnd - queued : 0;
}

void flush(ikcpcb* kcp) {
  if (!kcp->updated) return;
  const IUINT32 current = kcp->current;
  char* const buffer = kcp->buffer.data();
  char* ptr = buffer;
  const auto pending = [&] { return static_cast<int>(ptr - buffer); };
  // Sends what is pending if the next piece would exceed the mtu: with mtu 1400 and 1380 bytes
  // pending, a 24-byte piece goes into a new datagram.
  const auto makeRoom = [&](IUINT32 need) {
    if (static_cast<IUINT32>(pending()) + need > kcp->mtu) {
      output(kcp, buffer, pending());
      ptr = buffer;
    }
  };

  IKCPSEG seg;
  seg.conv = kcp->conv;
  seg.cmd = IKCP_CMD_ACK;
  seg.wnd = wndUnused(kcp);
  seg.una = kcp->rcv_nxt;

  for (const auto& [sn, ts] : kcp->acklist) {
    makeRoom(IKCP_OVERHEAD);
    seg.sn = sn;
    seg.ts = ts;
    ptr = encodeSegment(ptr, seg);
  }
  kcp->acklist.clear();

  // A closed peer window could stay closed if its reopening notice were lost, so the peer is asked
  // again at growing intervals. The first pass just starts the timer; later waits grow by half up
  // to IKCP_PROBE_LIMIT.
  if (kcp->rmt_wnd == 0) {
    if (kcp->probe_wait == 0) {
      kcp->probe_wait = IKCP_PROBE_INIT;
      kcp->ts_probe = current + kcp->probe_wait;
    } else if (timediff(current, kcp->ts_probe) >= 0) {
      kcp->probe_wait = std::max(kcp->probe_wait, IKCP_PROBE_INIT);
      kcp->probe_wait += kcp->probe_wait / 2;
      kcp->probe_wait = std::min(kcp->probe_wait, IKCP_PROBE_LIMIT);
      kcp->ts_probe = current + kcp->probe_wait;
      kcp->probe |= IKCP_ASK_SEND;
    }
  } else {
    kcp->ts_probe = 0;
    kcp->probe_wait = 0;
  }
  seg.sn = 0;
  seg.ts = 0;
  for (const auto& [flag, cmd] :
       {std::pair{IKCP_ASK_SEND, IKCP_CMD_WASK}, std::pair{IKCP_ASK_TELL, IKCP_CMD_WINS}}) {
    if (!(kcp->probe & flag)) continue;
    seg.cmd = cmd;
    makeRoom(IKCP_OVERHEAD);
    ptr = encodeSegment(ptr, seg);
  }
  kcp->probe = 0;

  IUINT32 cwnd = std::min(kcp->snd_wnd, kcp->rmt_wnd);
  if (!kcp->nocwnd) cwnd = std::min(kcp->cwnd, cwnd);

  // The window limit is exclusive: with snd_una 10 and cwnd 4, numbers 10 to 13 may be in flight.
  // A number is assigned here, not in ikcp_send, and xmit 0 marks the segment for its first
  // transmission below.
  while (timediff(kcp->snd_nxt, kcp->snd_una + cwnd) < 0 && !kcp->snd_queue.empty()) {
    kcp->snd_buf.splice(kcp->snd_buf.end(), kcp->snd_queue, kcp->snd_queue.begin());
    IKCPSEG& newseg = kcp->snd_buf.back();
    newseg.conv = kcp->conv;
    newseg.cmd = IKCP_CMD_PUSH;
    newseg.wnd = seg.wnd;
    newseg.ts = current;
    newseg.sn = kcp->snd_nxt++;
    newseg.una = kcp->rcv_nxt;
    newseg.resendts = current;
    newseg.rto = static_cast<IUINT32>(kcp->rx_rto);
    newseg.fastack = 0;
    newseg.xmit = 0;
  }

  // With fast resend off, the threshold is too large for fastack to reach in practice. Without
  // nodelay, the first timeout gets an extra eighth: an rx_rto of 200 waits 225.
  const IUINT32 resent = kcp->fastresend > 0 ? static_cast<IUINT32>(kcp->fastresend) : 0xffffffff;
  const IUINT32 rtomin = kcp->nodelay == 0 ? static_cast<IUINT32>(kcp->rx_rto >> 3) : 0;
  bool lost = false;
  int change = 0;

  for (auto& segment : kcp->snd_buf) {
    bool needsend = false;
    if (segment.xmit == 0) {
      needsend = true;
      segment.xmit++;
      segment.rto = static_cast<IUINT32>(kcp->rx_rto);
      segment.resendts = current + segment.rto + rtomin;
    } else if (timediff(current, segment.resendts) >= 0) {
      needsend = true;
      segment.xmit++;
      kcp->xmit++;
      // Backs off after a timeout. From rto 300 with rx_rto 200, nodelay 0 gives 600, 1 gives 450,
      // and 2 or more gives 400.
      if (kcp->nodelay == 0) {
        segment.rto += std::max(segment.rto, static_cast<IUINT32>(kcp->rx_rto));
      } else {
        segment.rto += (kcp->nodelay < 2 ? segment.rto : static_cast<IUINT32>(kcp->rx_rto)) / 2;
      }
      segment.resendts = current + segment.rto;
      // A timeout is taken as heavier congestion than the skipped acknowledgements counted in
      // change, and it shrinks the window further at the end.
      lost = true;
    } else if (segment.fastack >= resent) {
      needsend = true;
      segment.xmit++;
      segment.fastack = 0;
      segment.resendts = current + segment.rto;
      change++;
    }
    if (!needsend) continue;
    // Stamped again on a resend, so the echoed time measures this copy and una carries the latest
    // receive position.
    segment.ts = current;
    segment.wnd = seg.wnd;
    segment.una = kcp->rcv_nxt;
    makeRoom(IKCP_OVERHEAD + static_cast<IUINT32>(segment.data.size()));
    ptr = encodeSegment(ptr, segment);
    if (!segment.data.empty()) {
      std::memcpy(ptr, segment.data.data(), segment.data.size());
      ptr += segment.data.size();
    }
    // Marks the link as dead in state but does not stop sending.
    if (segment.xmit >= kcp->dead_link) kcp->state = 0xffffffff;
  }
  output(kcp, buffer, pending());

  if (change) {
    const IUINT32 inflight = kcp->snd_nxt - kcp->snd_una;
    kcp->ssthresh = std::max(inflight / 2, IKCP_THRESH_MIN);
    kcp->cwnd = kcp->ssthresh + resent;
    kcp->incr = kcp->cwnd * kcp->mss;
  }
  // Comes after the change block on purpose: when both happened in one flush, the timeout wins and
  // the window falls to one segment.
  if (lost) {
    kcp->ssthresh = std::max(cwnd / 2, IKCP_THRESH_MIN);
    kcp->cwnd = 1;
    kcp->incr = kcp->mss;
  }
  // A window of 0 would keep new segments in snd_queue for as long as congestion control is on.
  if (kcp->cwnd < 1) {
    kcp->cwnd = 1;
    kcp->incr = kcp->mss;
  }
}

}  // namespace

void* ikcp_malloc(size_t size) {
  if (auto hook = mallocHook.load()) return hook(size);
  return std::malloc(size);
}

void ikcp_free(void* ptr) {
  if (auto hook = freeHook.load()) {
    hook(ptr);
  } else {
    std::free(ptr);
  }
}

// Install both hooks before the first ikcp_create; a block taken from one allocator must not be
// returned to another. Null restores malloc and free.
void ikcp_allocator(void* (*new_malloc)(size_t), void (*new_free)(void*)) {
  mallocHook = new_malloc;
  freeHook = new_free;
}

ikcpcb* ikcp_create(IUINT32 conv, void* user) {
  // Obtains the mutex without locking it; if this is its first use, it is built here, before the
  // control block is allocated.
  kcpLock();
  void* memory = ikcp_malloc(sizeof(ikcpcb));
  if (!memory) return nullptr;
  auto* kcp = new (memory) ikcpcb;
  try {
    kcp->buffer.resize((kcp->mtu + IKCP_OVERHEAD) * 3);
  } catch (const std::bad_alloc&) {
    ikcp_release(kcp);
    return nullptr;
  }
  kcp->conv = conv;
  kcp->user = user;
  return kcp;
}

// Placement new built the block, so the destructor and the memory release are separate steps. No
// lock is taken: no other thread may still be using the block.
void ikcp_release(ikcpcb* kcp) {
  if (!kcp) return;
  kcp->~IKCPCB();
  ikcp_free(kcp);
}

void ikcp_setoutput(ikcpcb* kcp, IKCPOutput output) { kcp->output = output; }

namespace {

// A negative len peeks: -1500 copies into a 1500-byte buffer and leaves the message queued.
// Returns -1 for an empty queue, -2 for an incomplete message and -3 for a buffer that is too
// small, with the queue unchanged. A null buffer skips the copy, but a non-negative len still
// consumes the message.
int receive(ikcpcb* kcp, char* buffer, int len, bool warnIncomplete) {
  std::lock_guard lock(kcpLock());
  const bool ispeek = len < 0;
  if (kcp->rcv_queue.empty()) return -1;
  const int size = peeksize(kcp);
  if (size < 0) {
    if (warnIncomplete) std::printf("\n\n接收数据不对 \n\n");
    return -2;
  }
  if (size > (ispeek ? -len : len)) {
    std::printf("\n\n接收数据不对2 \n\n");
    return -3;
  }
  // Noted before anything is removed. If the queue was full and now has room, the peer may have
  // seen a zero window, so the next flush announces the new one.
  const bool recover = kcp->rcv_queue.size() >= kcp->rcv_wnd;

  int copied = 0;
  for (auto it = kcp->rcv_queue.begin(); it != kcp->rcv_queue.end();) {
    if (buffer && !it->data.empty()) std::memcpy(buffer + copied, it->data.data(), it->data.size());
    copied += static_cast<int>(it->data.size());
    const IUINT32 fragment = it->frg;
    it = ispeek ? std::next(it) : kcp->rcv_queue.erase(it);
    if (fragment == 0) break;
  }
  moveReadyToQueue(kcp);
  if (kcp->rcv_queue.size() < kcp->rcv_wnd && recover) kcp->probe |= IKCP_ASK_TELL;
  return copied;
}

}  // namespace

int ikcp_recv(ikcpcb* kcp, char* buffer, int len) { return receive(kcp, buffer, len, true); }

int ikcp_recv_polled(ikcpcb* kcp, char* buffer, int len) {
  return receive(kcp, buffer, len, false);
}

int ikcp_peeksize(const ikcpcb* kcp) {
  std::lock_guard lock(kcpLock());
  return peeksize(kcp);
}

int ikcp_send(ikcpcb* kcp, const char* buffer, int len) {
  std::lock_guard lock(kcpLock());
  if (len < 0) return -1;
  // A null buffer stands for zero bytes.
  const auto append = [&buffer](KcpBytes& data, int size) {
    if (buffer) {
      data.insert(data.end(), buffer, buffer + size);
      buffer += size;
    } else {
      data.resize(data.size() + static_cast<size_t>(size));
    }
  };

  try {
    if (kcp->stream) {
      // Tops up the last unsent segment before starting new ones, so small stream writes share a
      // datagram.
      if (!kcp->snd_queue.empty() && kcp->snd_queue.back().data.size() < kcp->mss) {
        auto& last = kcp->snd_queue.back();
        const int extend = std::min(len, static_cast<int>(kcp->mss - last.data.size()));
        append(last.data, extend);
        last.frg = 0;
        len -= extend;
      }
      // A stream has no empty messages.
      if (len == 0) return 0;
    }

    const int mss = static_cast<int>(kcp->mss);
    // Rounds up: 3000 bytes at mss 1376 make 3 segments of 1376, 1376 and 248, with frg 2, 1 and
    // 0. Outside stream mode, length 0 still makes one empty segment, so an empty message can be
    // sent.
    const int count = len <= mss ? 1 : (len + mss - 1) / mss;
    if (count > IKCP_MAX_FRAGMENTS) return -2;
    // Built apart and spliced in together, so a failed allocation leaves none of these new
    // segments in snd_queue.
    IKCPSEGQueue segments;
    for (int i = 0; i < count; ++i) {
      const int size = std::min(len, mss);
      IKCPSEG& seg = segments.emplace_back();
      append(seg.data, size);
      seg.frg = kcp->stream ? 0 : static_cast<IUINT32>(count - i - 1);
      len -= size;
    }
    kcp->snd_queue.splice(kcp->snd_queue.end(), segments);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  return 0;
}

// One datagram may hold several segments. Returns -1 for null or short input or a foreign conv, -2
// for a truncated payload and -3 for an unknown command. Segments handled before such an error
// keep their effect.
int ikcp_input(ikcpcb* kcp, const char* data, long size) {
  if (!kcp || !data || size < static_cast<long>(IKCP_OVERHEAD)) return -1;
  std::lock_guard lock(kcpLock());
  const IUINT32 prevUna = kcp->snd_una;
  IUINT32 maxack = 0;
  bool flag = false;
  const auto* in = reinterpret_cast<const uint8_t*>(data);

  while (size >= static_cast<long>(IKCP_OVERHEAD)) {
    const auto conv = getLittleEndian<uint32_t>(in);
    if (conv != kcp->conv) return -1;
    const IUINT32 cmd = in[4];
    const IUINT32 frg = in[5];
    const IUINT32 wnd = getLittleEndian<uint16_t>(in + 6);
    const IUINT32 ts = getLittleEndian<uint32_t>(in + 8);
    const IUINT32 sn = getLittleEndian<uint32_t>(in + 12);
    const IUINT32 una = getLittleEndian<uint32_t>(in + 16);
    const IUINT32 len = getLittleEndian<uint32_t>(in + 20);
    in += IKCP_OVERHEAD;
    size -= IKCP_OVERHEAD;
    if (static_cast<unsigned long>(size) < len) return -2;
    if (cmd < IKCP_CMD_PUSH || cmd > IKCP_CMD_WINS) return -3;

    kcp->rmt_wnd = wnd;
    parseUna(kcp, una);
    shrinkBuf(kcp);

    if (cmd == IKCP_CMD_ACK) {
      // The peer echoes our own time stamp, so the difference is the round trip. A stamp ahead of
      // our clock gives no sample.
      if (timediff(kcp->current, ts) >= 0) updateAck(kcp, timediff(kcp->current, ts));
      parseAck(kcp, sn);
      shrinkBuf(kcp);
      if (!flag || timediff(sn, maxack) > 0) maxack = sn;
      flag = true;
    } else if (cmd == IKCP_CMD_PUSH) {
      // With rcv_nxt 10 and rcv_wnd 128, number 138 is ignored without an acknowledgement. Number
      // 9 is not stored but is acknowledged again, since the earlier acknowledgement may have been
      // lost.
      if (timediff(sn, kcp->rcv_nxt + kcp->rcv_wnd) < 0) {
        try {
          if (timediff(sn, kcp->rcv_nxt) >= 0) {
            IKCPSEG seg;
            seg.conv = conv;
            seg.cmd = cmd;
            seg.frg = frg;
            seg.wnd = wnd;
            seg.ts = ts;
            seg.sn = sn;
            seg.una = una;
            seg.data.assign(in, in + len);
            parseData(kcp, std::move(seg));
          }
          kcp->acklist.emplace_back(sn, ts);
        } catch (const std::bad_alloc&) {
          // Not kept, or kept unacknowledged: the peer sends it again either way.
        }
      }
    } else if (cmd == IKCP_CMD_WASK) {
      kcp->probe |= IKCP_ASK_TELL;
    }
    in += len;
    size -= static_cast<long>(len);
  }

  if (flag) parseFastack(kcp, maxack);

  // Grows the window when this input advanced snd_una. Below ssthresh it gains a segment per call;
  // above, incr collects bytes. With mss 1600, cwnd 4 and incr 6400, calls give 6900, 7371, 7818
  // and 8245, and the fourth passes 8000 and raises cwnd to 5.
  if (timediff(kcp->snd_una, prevUna) > 0 && kcp->cwnd < kcp->rmt_wnd) {
    const IUINT32 mss = kcp->mss;
    if (kcp->cwnd < kcp->ssthresh) {
      kcp->cwnd++;
      kcp->incr += mss;
    } else {
      if (kcp->incr < mss) kcp->incr = mss;
      kcp->incr += (mss * mss) / kcp->incr + (mss / 16);
      if ((kcp->cwnd + 1) * mss <= kcp->incr) kcp->cwnd++;
    }
    if (kcp->cwnd > kcp->rmt_wnd) {
      kcp->cwnd = kcp->rmt_wnd;
      kcp->incr = kcp->rmt_wnd * mss;
    }
  }
  return 0;
}

void ikcp_update(ikcpcb* kcp, IUINT32 current) {
  std::lock_guard lock(kcpLock());
  kcp->current = current;
  if (!kcp->updated) {
    kcp->updated = 1;
    kcp->ts_flush = current;
  }
  IINT32 slap = timediff(current, kcp->ts_flush);
  // A jump of about ten seconds either way is treated as a clock change, and the schedule restarts
  // from now.
  if (slap >= 10000 || slap < -10000) {
    kcp->ts_flush = current;
    slap = 0;
  }
  if (slap >= 0) {
    kcp->ts_flush += kcp->interval;
    // Missed intervals are skipped rather than made up: with interval 100, ts_flush 1000 and
    // current 1250, one flush runs and the next is due at 1350.
    if (timediff(current, kcp->ts_flush) >= 0) kcp->ts_flush = current + kcp->interval;
    flush(kcp);
  }
}

// Tells when ikcp_update is next worth calling. At 1000, with a flush due at 1040, a resend at
// 1025 and interval 100, it returns 1025. The ten-second test must match the one in ikcp_update.
IUINT32 ikcp_check(const ikcpcb* kcp, IUINT32 current) {
  std::lock_guard lock(kcpLock());
  if (!kcp->updated) return current;
  IUINT32 tsFlush = kcp->ts_flush;
  if (timediff(current, tsFlush) >= 10000 || timediff(current, tsFlush) < -10000) {
    tsFlush = current;
  }
  if (timediff(current, tsFlush) >= 0) return current;
  IINT32 tmFlush = timediff(tsFlush, current);
  IINT32 tmPacket = 0x7fffffff;
  for (const auto& seg : kcp->snd_buf) {
    const IINT32 diff = timediff(seg.resendts, current);
    if (diff <= 0) return current;
    tmPacket = std::min(tmPacket, diff);
  }
  const IINT32 minimal = std::min({tmPacket, tmFlush, static_cast<IINT32>(kcp->interval)});
  return current + static_cast<IUINT32>(minimal);
}

int ikcp_setmtu(ikcpcb* kcp, int mtu) {
  if (mtu < 50 || mtu < static_cast<int>(IKCP_OVERHEAD)) return -1;
  std::lock_guard lock(kcpLock());
  // The new buffer is allocated first, so on failure the old buffer, mtu and mss stay in step.
  try {
    KcpBytes buffer((static_cast<size_t>(mtu) + IKCP_OVERHEAD) * 3);
    kcp->buffer.swap(buffer);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  kcp->mtu = static_cast<IUINT32>(mtu);
  kcp->mss = kcp->mtu - IKCP_OVERHEAD;
  return 0;
}

int ikcp_interval(ikcpcb* kcp, int interval) {
  std::lock_guard lock(kcpLock());
  kcp->interval = static_cast<IUINT32>(std::clamp(interval, 10, 5000));
  return 0;
}

// A negative argument leaves its setting alone. A nonzero nc takes the congestion window out of
// the sending limit.
int ikcp_nodelay(ikcpcb* kcp, int nodelay, int interval, int resend, int nc) {
  std::lock_guard lock(kcpLock());
  if (nodelay >= 0) {
    kcp->nodelay = static_cast<IUINT32>(nodelay);
    kcp->rx_minrto = static_cast<IINT32>(nodelay ? IKCP_RTO_NDL : IKCP_RTO_MIN);
  }
  if (interval >= 0) kcp->interval = static_cast<IUINT32>(std::clamp(interval, 10, 5000));
  if (resend >= 0) kcp->fastresend = resend;
  if (nc >= 0) kcp->nocwnd = nc;
  return 0;
}

int ikcp_wndsize(ikcpcb* kcp, int sndwnd, int rcvwnd) {
  if (!kcp) return -1;
  std::lock_guard lock(kcpLock());
  if (sndwnd > 0) kcp->snd_wnd = static_cast<IUINT32>(sndwnd);
  // rcv_queue stops filling at rcv_wnd, so a message with more fragments than that could not be
  // completed; the floor keeps the window from being set too small.
  if (rcvwnd > 0) kcp->rcv_wnd = std::max(static_cast<IUINT32>(rcvwnd), IKCP_WND_RCV);
  return 0;
}

int ikcp_waitsnd(const ikcpcb* kcp) {
  std::lock_guard lock(kcpLock());
  return static_cast<int>(kcp->snd_buf.size() + kcp->snd_queue.size());
}

// Reads the first four bytes without a control block or lock, so a caller can find the block a
// datagram belongs to.
IUINT32 ikcp_getconv(const void* ptr) {
  return getLittleEndian<uint32_t>(static_cast<const uint8_t*>(ptr));
}

void ikcp_qprint(const char*, const IKCPSEGQueue&) {}

// Measures the front message in snd_queue. Fragments already moved to snd_buf are not counted:
// once the first 1376 bytes of a 3000-byte message have moved, it returns 1624.
int ikcp_sending_size(const ikcpcb* kcp) {
  std::lock_guard lock(kcpLock());
  if (kcp->snd_queue.empty()) return -1;
  const auto& first = kcp->snd_queue.front();
  if (kcp->snd_queue.size() < first.frg + 1) return -1;
  int length = 0;
  for (const auto& seg : kcp->snd_queue) {
    length += static_cast<int>(seg.data.size());
    if (seg.frg == 0) break;
  }
  return length;
}

}  // namespace devlink

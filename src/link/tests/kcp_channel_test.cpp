/*
 * Checks the KCP reliable-transport block from outside: what it sends, what it accepts, and how
 * its timers, windows and allocator behave. No socket or clock is involved: output lands in a list
 * held by an End, the tests carry those datagrams to the other End by hand, and time is the number
 * passed to ikcp_update. The usual round is send, update, take, deliver, then the same in the
 * other direction for the acks. Heads are built and decoded here independently of the block, so
 * the wire layout is tested too.
 */
#include "link/kcp_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wire/little_endian.h"

namespace devlink {
namespace kcp_channel_test {

// The two ids differ only in their lowest byte, so a comparison that skipped that byte would take
// one conversation for the other.
constexpr IUINT32 kConvStream = 0x11223345;
constexpr IUINT32 kConvControl = 0x11223344;

struct SegmentHead {
  IUINT32 conv, cmd, frg, wnd, ts, sn, una, len;
};

// Splits a datagram into its segments by walking from head to head: each 24-byte head ends with
// len, which tells how far away the next one starts. The payload is skipped, so three 3-byte
// messages in 81 bytes give three heads.
std::vector<SegmentHead> decode(const std::string& datagram) {
  std::vector<SegmentHead> out;
  const auto* p = reinterpret_cast<const uint8_t*>(datagram.data());
  size_t left = datagram.size();
  while (left >= IKCP_OVERHEAD) {
    SegmentHead h{getLittleEndian<uint32_t>(p),
                  p[4],
                  p[5],
                  getLittleEndian<uint16_t>(p + 6),
                  getLittleEndian<uint32_t>(p + 8),
                  getLittleEndian<uint32_t>(p + 12),
                  getLittleEndian<uint32_t>(p + 16),
                  getLittleEndian<uint32_t>(p + 20)};
    out.push_back(h);
    p += IKCP_OVERHEAD + h.len;
    left -= IKCP_OVERHEAD + h.len;
  }
  return out;
}

// Builds a single segment by hand, so a test can play the peer and send values a real block would
// not. The length field follows from data; pass {} for data to reach the later arguments.
std::string segment(IUINT32 conv, IUINT32 cmd, IUINT32 sn, IUINT32 wnd, std::string data = {},
                    IUINT32 frg = 0, IUINT32 una = 0, IUINT32 ts = 0) {
  std::string out(IKCP_OVERHEAD, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  putLittleEndian<uint32_t>(p, conv);
  p[4] = static_cast<uint8_t>(cmd);
  p[5] = static_cast<uint8_t>(frg);
  putLittleEndian<uint16_t>(p + 6, static_cast<uint16_t>(wnd));
  putLittleEndian<uint32_t>(p + 8, ts);
  putLittleEndian<uint32_t>(p + 12, sn);
  putLittleEndian<uint32_t>(p + 16, una);
  putLittleEndian<uint32_t>(p + 20, static_cast<uint32_t>(data.size()));
  return out + data;
}

// One end of a conversation: its block and what its output function sent.
struct End {
  std::vector<std::string> sent;
  ikcpcb* kcp;

  // The block keeps this object's address as its user pointer, and the output function uses it to
  // find sent. Output is only collected here; nothing reaches the peer until a test delivers it.
  explicit End(IUINT32 conv, bool fast) : kcp(ikcp_create(conv, this)) {
    ikcp_setoutput(kcp, [](const char* buf, int len, ikcpcb*, void* user) {
      static_cast<End*>(user)->sent.emplace_back(buf, static_cast<size_t>(len));
      return 0;
    });
    // Turns on no-delay mode, a 10 ms flush interval and resending after one skipped ack, and
    // turns off the congestion window. With that window on, a first flush could hold back segments
    // the tests expect at once.
    if (fast) ikcp_nodelay(kcp, 1, 10, 1, 1);
  }
  ~End() { ikcp_release(kcp); }
  // A copy would release the same block twice, and the block's user pointer would still lead to
  // the first object.
  End(const End&) = delete;
  End& operator=(const End&) = delete;

  void input(const std::string& datagram) {
    ikcp_input(kcp, datagram.data(), static_cast<long>(datagram.size()));
  }
  std::vector<std::string> take() { return std::exchange(sent, {}); }
  // What the block sends at `now` after taking in `datagram`.
  std::vector<SegmentHead> flushAfter(const std::string& datagram, IUINT32 now) {
    // Input alone sends nothing; replies leave with the flush in ikcp_update, so `now` must be a
    // time at which a flush is due. Output not yet taken from earlier flushes is returned as well.
    input(datagram);
    ikcp_update(kcp, now);
    return takeSegments();
  }
  // Joins the heads of all datagrams in sending order and drops the datagram borders. Tests that
  // care about those borders use take instead.
  std::vector<SegmentHead> takeSegments() {
    std::vector<SegmentHead> all;
    for (const auto& d : take()) {
      auto heads = decode(d);
      all.insert(all.end(), heads.begin(), heads.end());
    }
    return all;
  }
};

void deliver(const std::vector<std::string>& datagrams, End& to) {
  for (const auto& d : datagrams) to.input(d);
}

// Takes the head by value and appends to that copy, so the expected heads in the wire test stay
// unchanged.
std::vector<uint8_t> operator+(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Makes bytes that betray misplaced data. They repeat only after 256 positions, and 1376 is no
// multiple of 256: with seed 0 the first segment starts with byte 0 and the second with 160, so
// swapped segments would not compare equal. Another seed shifts each byte.
std::string pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xff);
  return s;
}

TEST(KcpChannel, MessageIsCutIntoSegmentsAndJoinedAgain) {
  End a(kConvStream, true), b(kConvStream, true);
  const auto message = pattern(2000);
  ASSERT_EQ(ikcp_send(a.kcp, message.data(), 2000), 0);
  // The mtu of 1400 less the 24-byte head leaves 1376 bytes per segment, so 2000 bytes become 1376
  // + 624. The frg field counts the fragments still to follow, hence 1 and then 0.
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 2);
  EXPECT_EQ(ikcp_sending_size(a.kcp), 2000);
  ikcp_update(a.kcp, 1000);
  auto datagrams = a.take();
  ASSERT_EQ(datagrams.size(), 2u) << "one call of the output carries at most the mtu";
  EXPECT_EQ(datagrams[0].size(), 1400u);

  struct Expected {
    IUINT32 frg, sn, len;
  };
  const Expected expected[] = {{1, 0, 1376}, {0, 1, 624}};
  std::vector<SegmentHead> heads;
  for (const auto& d : datagrams) {
    auto h = decode(d);
    heads.insert(heads.end(), h.begin(), h.end());
  }
  ASSERT_EQ(heads.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heads[i].conv, kConvStream);
    EXPECT_EQ(heads[i].cmd, IKCP_CMD_PUSH);
    EXPECT_EQ(heads[i].frg, expected[i].frg);
    EXPECT_EQ(heads[i].sn, expected[i].sn);
    EXPECT_EQ(heads[i].len, expected[i].len);
    EXPECT_EQ(heads[i].wnd, IKCP_WND_RCV);
    EXPECT_EQ(heads[i].ts, 1000u);
    EXPECT_EQ(heads[i].una, 0u);
  }

  deliver({datagrams[0]}, b);
  char buf[4000];
  EXPECT_EQ(ikcp_peeksize(b.kcp), -1);
  ::testing::internal::CaptureStdout();
  // Both receive calls return -2 for an incomplete message, but this one also prints a notice, so
  // stdout is captured around each to tell them apart.
  EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), -2) << "first fragment alone is incomplete";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n接收数据不对 \n\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ikcp_recv_polled(b.kcp, buf, sizeof buf), -2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "")
      << "a poll meets it in the ordinary course";
  deliver({datagrams[1]}, b);
  EXPECT_EQ(ikcp_peeksize(b.kcp), 2000);
  // A buffer one byte too small is refused and the message stays queued, as the next two reads
  // show.
  EXPECT_EQ(ikcp_recv(b.kcp, buf, 1999), -3);
  EXPECT_EQ(ikcp_recv(b.kcp, buf, -2000), 2000) << "a negative length looks without taking";
  EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), 2000);
  EXPECT_EQ(std::string(buf, 2000), message);
  EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), -1);
}

// A fragmented message on the stream channel and its acks, byte for byte as the segment table
// lays them out: conv 0x11223345, cmd, frg, wnd, ts, sn, una, len, all little-endian.
TEST(KcpChannel, WireBytesOfAFragmentedMessageAndItsAcks) {
  using Bytes = std::vector<uint8_t>;
  const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  End a(kConvStream, true), b(kConvStream, true);
  const auto message = pattern(2000);
  ASSERT_EQ(ikcp_send(a.kcp, message.data(), 2000), 0);
  ikcp_update(a.kcp, 1000);
  const auto pushes = a.take();
  ASSERT_EQ(pushes.size(), 2u);

  const Bytes firstHead = {0x45, 0x33, 0x22, 0x11,   // conv
                           0x51,                     // push
                           0x01,                     // one fragment follows
                           0x40, 0x01,               // window 320
                           0xe8, 0x03, 0x00, 0x00,   // ts 1000
                           0x00, 0x00, 0x00, 0x00,   // sn 0
                           0x00, 0x00, 0x00, 0x00,   // una 0
                           0x60, 0x05, 0x00, 0x00};  // 1376 bytes
  const Bytes lastHead = {0x45, 0x33, 0x22, 0x11, 0x51, 0x00, 0x40, 0x01,
                          0xe8, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x70, 0x02, 0x00, 0x00};  // sn 1, 624 bytes
  EXPECT_EQ(bytes(pushes[0]), firstHead + bytes(message.substr(0, 1376)));
  EXPECT_EQ(bytes(pushes[1]), lastHead + bytes(message.substr(1376)));

  deliver(pushes, b);
  ikcp_update(b.kcp, 1020);
  const auto acks = b.take();
  // Both acks in one datagram; each echoes its segment's ts, una 2, window 318 (two segments
  // wait unread).
  const Bytes expectedAcks = {
      0x45, 0x33, 0x22, 0x11, 0x52, 0x00, 0x3e, 0x01, 0xe8, 0x03, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ack of sn 0
      0x45, 0x33, 0x22, 0x11, 0x52, 0x00, 0x3e, 0x01, 0xe8, 0x03, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // ack of sn 1
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(bytes(acks[0]), expectedAcks);

  deliver(acks, a);
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 0);
  char buf[2000];
  ASSERT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), 2000);
  EXPECT_EQ(std::string(buf, 2000), message);

  // A window probe is answered with the window.
  const Bytes ask = {0x45, 0x33, 0x22, 0x11, 0x53, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The window is back at 320, because the message was read in between, and una is 2 for the two
  // segments taken in. The time stamp stays 0 although the flush happens at 1040.
  const Bytes tell = {0x45, 0x33, 0x22, 0x11, 0x54, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  b.input(std::string(ask.begin(), ask.end()));
  ikcp_update(b.kcp, 1040);
  const auto told = b.take();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(bytes(told[0]), tell);
}

TEST(KcpChannel, InputRefusesWhatIsNotItsConversation) {
  End a(kConvControl, false);
  const auto push = segment(kConvControl, IKCP_CMD_PUSH, 0, 320, "abc");
  struct Case {
    const char* name;
    std::string data;
    int result;
  };
  // Each refused row breaks one thing and is otherwise well formed, so the result names the check
  // that caught it. For example, 23 bytes is one short of a head, while 26 bytes hold a whole head
  // but only two of the three bytes it announces.
  const Case cases[] = {
      {"other conversation", segment(kConvStream, IKCP_CMD_PUSH, 0, 320, "abc"), -1},
      {"shorter than a head", push.substr(0, 23), -1},
      {"length runs past the data", push.substr(0, push.size() - 1), -2},
      {"unknown command", segment(kConvControl, 99, 0, 320), -3},
      {"valid push", push, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ikcp_input(a.kcp, c.data.data(), static_cast<long>(c.data.size())), c.result);
  }
  EXPECT_EQ(ikcp_input(nullptr, push.data(), static_cast<long>(push.size())), -1);
  // The length of 30 would be enough for a head, so it is the null pointer that is refused.
  EXPECT_EQ(ikcp_input(a.kcp, nullptr, 30), -1);
  EXPECT_EQ(ikcp_getconv(push.data()), kConvControl);
}

TEST(KcpChannel, SendRefusesMoreThan255Segments) {
  End a(kConvStream, true);
  // One byte more than 255 full segments hold, so a 256th would be needed. The refusal must come
  // before anything is queued, which the count of 0 confirms; 350880 bytes then fit exactly.
  std::vector<char> big(255 * 1376 + 1);
  EXPECT_EQ(ikcp_send(a.kcp, big.data(), -1), -1);
  EXPECT_EQ(ikcp_send(a.kcp, big.data(), static_cast<int>(big.size())), -2);
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 0);
  EXPECT_EQ(ikcp_send(a.kcp, big.data(), 255 * 1376), 0);
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 255);
}

// Each step: who flushes at which time, and which of its datagrams reach the other end.
TEST(KcpChannel, AcksAndUnaEmptyTheSendBuffer) {
  End a(kConvStream, true), b(kConvStream, true);
  for (int i = 0; i < 3; ++i) ikcp_send(a.kcp, "msg", 3);
  ikcp_update(a.kcp, 0);
  auto pushes = a.take();
  ASSERT_EQ(pushes.size(), 1u) << "three small segments share a datagram";
  ASSERT_EQ(decode(pushes[0]).size(), 3u);
  deliver(pushes, b);

  ikcp_update(b.kcp, 20);
  const auto acks = b.takeSegments();
  ASSERT_EQ(acks.size(), 3u);
  for (IUINT32 i = 0; i < 3; ++i) {
    EXPECT_EQ(acks[i].cmd, IKCP_CMD_ACK);
    EXPECT_EQ(acks[i].sn, i);
    EXPECT_EQ(acks[i].ts, 0u) << "an ack echoes the segment's time stamp";
    EXPECT_EQ(acks[i].una, 3u);
    EXPECT_EQ(acks[i].wnd, IKCP_WND_RCV - 3) << "three messages wait unread";
  }

  // Moves the sender's clock to 10 before the ack comes in. The ack echoes time stamp 0, so the
  // round trip measures 10 ms; without this update it would measure 0 and the check on rx_srtt
  // would fail.
  ikcp_update(a.kcp, 10);
  // Only the una of one ack reaches the sender: it covers all three.
  deliver({segment(kConvStream, IKCP_CMD_ACK, 0, 317, {}, 0, 3, 0)}, a);
  EXPECT_EQ(ikcp_waitsnd(a.kcp), 0);
  EXPECT_EQ(a.kcp->snd_una, 3u);
  EXPECT_GT(a.kcp->rx_srtt, 0);

  // A duplicate push is acked again but delivered once.
  deliver(pushes, b);
  char buf[16];
  int messages = 0;
  while (ikcp_recv(b.kcp, buf, sizeof buf) == 3) ++messages;
  EXPECT_EQ(messages, 3);
}

TEST(KcpChannel, RoundTripSamplesOfAnySizeKeepTheTimerInBounds) {
  // An ack echoes whatever time stamp the peer puts in it: samples up to 2^31 ms.
  struct Case {
    // The first sample sets srtt to itself and rttval to half; later ones give srtt = (7 * srtt +
    // rtt) / 8 and rttval = (3 * rttval + difference) / 4. For 100, 100 rttval goes 50, 37, so rto
    // = 100 + 4 * 37 = 248. In the last row srtt falls from 2147483647 to 1879048191 and then
    // 1644167167; seven times such a value does not fit in 32 bits.
    std::vector<IINT32> samples;
    IINT32 srtt, rto;
  } cases[] = {
      {{100, 100}, 100, 248},
      {{INT32_MAX, INT32_MAX}, INT32_MAX, static_cast<IINT32>(IKCP_RTO_MAX)},
      {{INT32_MAX, 0, 0}, 1644167167, static_cast<IINT32>(IKCP_RTO_MAX)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples.size());
    End a(kConvStream, true);
    // The update must precede the acks, since a sample is this time less the echoed stamp. For
    // large samples the unsigned subtraction below wraps, and subtracting again in the block gives
    // the sample back.
    const IUINT32 now = 1000000;
    ikcp_update(a.kcp, now);
    for (const IINT32 rtt : c.samples) {
      a.input(
          segment(kConvStream, IKCP_CMD_ACK, 0, 320, {}, 0, 0, now - static_cast<IUINT32>(rtt)));
    }
    EXPECT_EQ(a.kcp->rx_srtt, c.srtt);
    EXPECT_GE(a.kcp->rx_rttval, 0);
    EXPECT_EQ(a.kcp->rx_rto, c.rto);
  }
}

TEST(KcpChannel, FastResendAfterOneSkip) {
  struct Case {
    int fastResend;
    bool resentBeforeTimer;
  };
  for (const auto c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.fastResend);
    End a(kConvStream, true), b(kConvStream, true);
    // Negative arguments leave the other settings as the constructor made them, so the rows differ
    // only in fast resend.
    ikcp_nodelay(a.kcp, -1, -1, c.fastResend, -1);
    for (int i = 0; i < 3; ++i) ikcp_send(a.kcp, pattern(1000, i).data(), 1000);
    ikcp_update(a.kcp, 0);
    auto pushes = a.take();
    ASSERT_EQ(pushes.size(), 3u);
    // The acks of segments 1 and 2 pass over 0, and they reach the sender in one delivery, which
    // gives the one skip needed.
    deliver({pushes[1], pushes[2]}, b);  // segment 0 lost
    ikcp_update(b.kcp, 0);
    deliver(b.take(), a);

    ikcp_update(a.kcp, 10);
    // This takes the resent segment away without delivering it, so the receiver still lacks
    // segment 0 in both rows. The row with 0 also shows that the timer has not run out at 10, so
    // an early resend comes from the skip.
    const auto resent = a.takeSegments();
    const bool sawZero = !resent.empty() && resent[0].cmd == IKCP_CMD_PUSH && resent[0].sn == 0;
    EXPECT_EQ(sawZero, c.resentBeforeTimer);

    // Either way the timer resends it eventually and the receiver gets all three in order.
    for (IUINT32 t = 20; t < 2000 && ikcp_waitsnd(a.kcp) > 0; t += 10) {
      ikcp_update(a.kcp, t);
      deliver(a.take(), b);
      ikcp_update(b.kcp, t);
      deliver(b.take(), a);
    }
    char buf[1000];
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), 1000);
      EXPECT_EQ(std::string(buf, 1000), pattern(1000, i));
    }
  }
}

TEST(KcpChannel, ClosedRemoteWindowIsProbedWithGrowingWaits) {
  End a(kConvStream, true);
  ikcp_send(a.kcp, "x", 1);
  const auto closed = segment(kConvStream, IKCP_CMD_WINS, 0, 0);
  a.input(closed);
  std::vector<IUINT32> probes;
  // The nine waits add up to 464797 ms, so this span covers them all. The 10 ms step matches the
  // flush interval, as a probe can only leave with a flush.
  for (IUINT32 t = 0; t <= 480000; t += 10) {
    ikcp_update(a.kcp, t);
    for (const auto& h : a.takeSegments()) {
      ASSERT_NE(h.cmd, IKCP_CMD_PUSH) << "nothing is sent into a closed window";
      if (h.cmd == IKCP_CMD_WASK) probes.push_back(t);
    }
  }
  // First probe after 7 s, each wait 1.5 times the last, capped at 120 s.
  const std::vector<IUINT32> waits = {7000,  10500, 15750,  23625, 35437,
                                      53155, 79732, 119598, 120000};
  ASSERT_GE(probes.size(), waits.size());
  IUINT32 at = 0;
  for (size_t i = 0; i < waits.size(); ++i) {
    at += waits[i];
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(probes[i]), at, 10.0 * (i + 1));
    // Each wait is measured from the probe actually seen, not from the ideal time, so rounding up
    // to the next flush does not add up over the rows.
    at = probes[i];
  }

  // The window opens: the waiting message leaves at the next flush.
  const auto heads = a.flushAfter(segment(kConvStream, IKCP_CMD_WINS, 0, 320), 480010);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].cmd, IKCP_CMD_PUSH);
}

TEST(KcpChannel, ProbeIsAnsweredWithTheWindow) {
  End b(kConvStream, true);
  const auto heads = b.flushAfter(segment(kConvStream, IKCP_CMD_WASK, 0, 320), 0);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].cmd, IKCP_CMD_WINS);
  EXPECT_EQ(heads[0].wnd, IKCP_WND_RCV);
}

TEST(KcpChannel, UnackedSegmentMakesTheLinkDead) {
  End a(kConvControl, false);
  ikcp_send(a.kcp, "x", 1);
  ikcp_interval(a.kcp, 5000);  // the resend waits double each time: look in big steps
  int transmissions = 0;
  // The step equals the interval, so each update can flush. One small segment means one datagram
  // per transmission, and taking after the update counts the one that makes the link dead. The
  // bound of 30 ends the loop if the state never changes.
  for (IUINT32 t = 0; a.kcp->state == 0 && transmissions <= 30; t += 5000) {
    ikcp_update(a.kcp, t);
    transmissions += static_cast<int>(a.take().size());
  }
  EXPECT_EQ(a.kcp->state, 0xffffffffu);
  EXPECT_EQ(transmissions, static_cast<int>(IKCP_DEADLINK));
}

TEST(KcpChannel, LossyReorderingLinkDeliversEveryMessageInOrder) {
  End a(kConvStream, true), b(kConvStream, true);
  // The fixed seed repeats the same losses and order on each run with the same standard library.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> chance(0, 1);
  std::vector<std::string> inFlightToB, inFlightToA;
  // Drops about a fifth of the datagrams and shuffles the rest. The flight list is emptied by each
  // delivery, so datagrams change places only within one time step.
  const auto pass = [&](std::vector<std::string> out, std::vector<std::string>& flight) {
    for (auto& d : out) {
      if (chance(random) < 0.2) continue;
      flight.push_back(std::move(d));
    }
    std::shuffle(flight.begin(), flight.end(), random);
  };

  const int total = 300;
  int sent = 0, received = 0;
  // Messages of 1 to 30 segments.
  const auto message = [](int i) { return pattern(100 + (i * 3701) % 40000, i); };
  std::vector<char> buf(50000);
  for (IUINT32 t = 0; received < total && t < 600000; t += 5) {
    // Feeds the sender only while few segments wait, so sending goes on alongside loss and
    // resending instead of all at once.
    while (sent < total && ikcp_waitsnd(a.kcp) <= 4) {
      const auto m = message(sent);
      ASSERT_EQ(ikcp_send(a.kcp, m.data(), static_cast<int>(m.size())), 0);
      ++sent;
    }
    ikcp_update(a.kcp, t);
    pass(a.take(), inFlightToB);
    deliver(std::exchange(inFlightToB, {}), b);
    ikcp_update(b.kcp, t);
    pass(b.take(), inFlightToA);
    deliver(std::exchange(inFlightToA, {}), a);
    int n;
    // Ends on any negative result, whether the queue is empty or the next message still lacks
    // fragments.
    while ((n = ikcp_recv(b.kcp, buf.data(), static_cast<int>(buf.size()))) > 0) {
      ASSERT_EQ(std::string(buf.data(), static_cast<size_t>(n)), message(received));
      ++received;
    }
  }
  EXPECT_EQ(received, total);
}

// Allocation functions for ikcp_allocator that count what they hand out and can run dry.
struct TestAllocator {
  // The counters are static because the allocator hooks are plain functions without a context.
  // They are therefore shared, and only one Scope should be active at a time.
  static inline std::atomic<int> allocations{0};
  static inline std::atomic<int> live{0};
  static inline std::atomic<int> left{INT32_MAX};  // allocations still granted

  static void* allocate(size_t size) {
    // fetch_sub gives the value before the subtraction: with a grant of 1 the first call sees 1
    // and succeeds, the second sees 0 and gets null.
    if (left.fetch_sub(1) <= 0) return nullptr;
    ++allocations;
    ++live;
    return std::malloc(size);
  }
  static void release(void* ptr) {
    // Freeing null is allowed and matches no allocation, so it must not lower the count.
    if (ptr) --live;
    std::free(ptr);
  }
  // Installed for one scope, granting `grant` allocations.
  struct Scope {
    explicit Scope(int grant = INT32_MAX) {
      allocations = 0;
      live = 0;
      left = grant;
      ikcp_allocator(&allocate, &release);
    }
    // Puts the default functions back even when a check leaves the scope early. Memory may cross
    // the border of a scope, since both sides use malloc and free.
    ~Scope() { ikcp_allocator(nullptr, nullptr); }
  };
};

// What the published KCP does at the edges of its interface.
TEST(KcpChannel, PublishedInterfaceEdges) {
  // A message of `n` bytes from a to b, ready to be read.
  const auto deliverOne = [](End& a, End& b, const char* data, int n) {
    ASSERT_EQ(ikcp_send(a.kcp, data, n), 0);
    ikcp_update(a.kcp, 0);
    deliver(a.take(), b);
  };
  struct Row {
    const char* name;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"recv into no buffer takes the message and gives its size",
       [&] {
         End a(kConvStream, true), b(kConvStream, true);
         deliverOne(a, b, "hello", 5);
         EXPECT_EQ(ikcp_recv(b.kcp, nullptr, -5), 5) << "a look leaves it queued";
         EXPECT_EQ(ikcp_recv(b.kcp, nullptr, 5), 5);
         char buf[8];
         EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), -1);
       }},
      {"send from no buffer queues that many zero bytes",
       [&] {
         End a(kConvStream, true), b(kConvStream, true);
         deliverOne(a, b, nullptr, 3000);
         // Filled with x beforehand, so the zeros found later must have come from the message.
         std::vector<char> buf(3000, 'x');
         ASSERT_EQ(ikcp_recv(b.kcp, buf.data(), 3000), 3000);
         EXPECT_EQ(buf, std::vector<char>(3000, '\0'));
       }},
      {"stream send of nothing queues nothing; a message of nothing is one empty segment",
       [&] {
         End stream(kConvStream, true), message(kConvStream, true);
         stream.kcp->stream = 1;
         EXPECT_EQ(ikcp_send(stream.kcp, "", 0), 0);
         EXPECT_EQ(ikcp_waitsnd(stream.kcp), 0);
         EXPECT_EQ(ikcp_send(message.kcp, "", 0), 0);
         EXPECT_EQ(ikcp_waitsnd(message.kcp), 1);
       }},
      {"create without memory gives none",
       [&] {
         // With a grant of 1 the creation fails halfway, and a live count of 0 shows that the
         // block already obtained was given back.
         for (const int grant : {0, 1}) {  // no block; a block but no buffer
           TestAllocator::Scope scope(grant);
           EXPECT_EQ(ikcp_create(kConvStream, nullptr), nullptr) << grant;
           EXPECT_EQ(TestAllocator::live, 0) << grant;
         }
       }},
      {"every allocation goes through the allocator and comes back",
       [&] {
         {
           TestAllocator::Scope scope;
           {
             // Both ends are created and destroyed inside the scope, so each block is counted on
             // both ways. An end made earlier would push the live count below zero when released.
             End a(kConvStream, true), b(kConvStream, true);
             deliverOne(a, b, pattern(2000).data(), 2000);
             ikcp_update(b.kcp, 10);
             deliver(b.take(), a);
             char buf[2000];
             EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), 2000);
           }
           EXPECT_GT(TestAllocator::allocations, 2);
           EXPECT_EQ(TestAllocator::live, 0);
         }
         // The counters keep their values after the scope closes, so creating and releasing
         // another block must leave this number as it is.
         const int before = TestAllocator::allocations;
         ikcp_release(ikcp_create(kConvStream, nullptr));
         EXPECT_EQ(TestAllocator::allocations, before) << "null functions restore malloc";
       }},
      {"send and input without memory keep nothing and acknowledge nothing",
       [&] {
         End a(kConvStream, true), b(kConvStream, true);
         ikcp_update(b.kcp, 0);
         ASSERT_EQ(ikcp_send(a.kcp, "abc", 3), 0);
         ikcp_update(a.kcp, 0);
         const auto push = a.take();
         {
           // The ends and the push were made before this scope, so the empty grant hits just the
           // send and the input. The failed send leaves only the first message waiting.
           TestAllocator::Scope scope(0);
           EXPECT_EQ(ikcp_send(a.kcp, "def", 3), -2);
           deliver(push, b);
         }
         EXPECT_EQ(ikcp_waitsnd(a.kcp), 1);
         ikcp_update(b.kcp, 10);
         EXPECT_TRUE(b.take().empty()) << "no ack for a segment that was not kept";
         deliver(push, b);
         char buf[3];
         EXPECT_EQ(ikcp_recv(b.kcp, buf, sizeof buf), 3) << "the resent segment is kept";
       }},
      {"qprint prints nothing and leaves the queue",
       [&] {
         End a(kConvStream, true);
         ikcp_send(a.kcp, "abc", 3);
         ::testing::internal::CaptureStdout();
         ikcp_qprint("snd_queue", a.kcp->snd_queue);
         EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
         EXPECT_EQ(ikcp_waitsnd(a.kcp), 1);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.check();
  }
}

TEST(KcpChannel, OptionSettersKeepTheirBounds) {
  End a(kConvControl, false);
  // An interval of 1 is raised to the lower bound of 10, and below 9000 is cut to the upper bound
  // of 5000.
  ikcp_nodelay(a.kcp, 1, 1, -1, -1);
  EXPECT_EQ(a.kcp->rx_minrto, static_cast<IINT32>(IKCP_RTO_NDL));
  EXPECT_EQ(a.kcp->interval, 10u);
  EXPECT_EQ(a.kcp->fastresend, 0) << "a negative argument leaves the setting";
  ikcp_interval(a.kcp, 9000);
  EXPECT_EQ(a.kcp->interval, 5000u);
  EXPECT_EQ(ikcp_setmtu(a.kcp, 49), -1);
  EXPECT_EQ(ikcp_setmtu(a.kcp, 576), 0);
  // The largest payload follows the mtu: 576 less the 24-byte head.
  EXPECT_EQ(a.kcp->mss, 552u);
  // The send window is taken as given, but a receive window of 16 is raised to the default, which
  // is also its minimum.
  ikcp_wndsize(a.kcp, 64, 16);
  EXPECT_EQ(a.kcp->snd_wnd, 64u);
  EXPECT_EQ(a.kcp->rcv_wnd, IKCP_WND_RCV);
  EXPECT_EQ(ikcp_check(a.kcp, 100), 100u) << "a block never updated wants an update now";
}

}  // namespace kcp_channel_test
}  // namespace devlink

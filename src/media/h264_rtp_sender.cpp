/*
 * Reads NAL units one at a time from an Annex B file and sends them as single RTP packets or runs
 * of fragments over a connected UDP socket. GetAnnexbNALU fills a reusable NALU_t and leaves the
 * file at the next start code, so successive calls walk the file. startH264Rtp drives the work: it
 * opens the file and socket, then loops over the units, building packets with putHeader in one
 * shared vector. Sequence numbers and timestamps are local to that call and start afresh each
 * time.
 */
#include "media/h264_rtp_sender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/dlog.h"

namespace media {
namespace {

constexpr int kFuA = 28;
constexpr size_t kHeader = 12;

// assign clears the previous packet's content, so callers append the payload right after this.
// Bytes 8 to 10 stay zero, which makes the big-endian SSRC 10.
void putHeader(std::vector<uint8_t>& p, bool marker, uint16_t seq, uint32_t timestamp) {
  p.assign(kHeader, 0);
  p[0] = 0x80;  // version 2
  p[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | 96);
  p[2] = uint8_t(seq >> 8);
  p[3] = uint8_t(seq);
  p[4] = uint8_t(timestamp >> 24);
  p[5] = uint8_t(timestamp >> 16);
  p[6] = uint8_t(timestamp >> 8);
  p[7] = uint8_t(timestamp);
  p[11] = 10;  // SSRC
}

}  // namespace

int InitWinsock() { return 1; }

NALU_t* AllocNALU(int size) {
  auto* n = new NALU_t;
  n->max_size = static_cast<unsigned>(size);
  n->buf.assign(static_cast<size_t>(size), 0);
  return n;
}

void FreeNALU(NALU_t* n) { delete n; }

bool FindStartCode2(const uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 1; }

bool FindStartCode3(const uint8_t* b) { return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 1; }

H264RtpSender::~H264RtpSender() {
  if (bits_) fclose(bits_);
}

bool H264RtpSender::OpenBitstreamFile(const std::string& path) {
  if (bits_) fclose(bits_);
  bits_ = fopen(path.c_str(), "rb");
  if (!bits_) DLOG("open file error");
  return bits_ != nullptr;
}

int H264RtpSender::GetAnnexbNALU(NALU_t* nalu) {
  uint8_t head[4];
  if (!bits_ || fread(head, 1, 3, bits_) != 3) return 0;
  int prefix = 3;
  if (!FindStartCode2(head)) {
    if (fread(head + 3, 1, 1, bits_) != 1) return 0;
    if (!FindStartCode3(head)) return -1;
    prefix = 4;
  }
  std::vector<uint8_t> unit;
  int next = 0;
  while ((next = fgetc(bits_)) != EOF) {
    unit.push_back(static_cast<uint8_t>(next));
    const size_t n = unit.size();
    // The four-byte code is tested first: its last three bytes also match the shorter one, which
    // would leave a stray zero at the unit's end. Seeking back lets the next call read the start
    // code as its own prefix.
    if (n >= 4 && FindStartCode3(&unit[n - 4])) {
      unit.resize(n - 4);
      if (fseek(bits_, -4, SEEK_CUR) != 0)
        DLOG("GetAnnexbNALU: Cannot fseek in the bit stream file");
      break;
    }
    if (n >= 3 && FindStartCode2(&unit[n - 3])) {
      unit.resize(n - 3);
      if (fseek(bits_, -3, SEEK_CUR) != 0)
        DLOG("GetAnnexbNALU: Cannot fseek in the bit stream file");
      break;
    }
  }
  if (unit.size() > nalu->max_size) unit.resize(nalu->max_size);
  nalu->startcodeprefix_len = prefix;
  nalu->len = static_cast<unsigned>(unit.size());
  std::copy(unit.begin(), unit.end(), nalu->buf.begin());
  nalu->forbidden_bit = unit.empty() ? 0 : (unit[0] & 0x80) >> 7;
  nalu->nal_reference_idc = unit.empty() ? 0 : unit[0] & 0x60;
  nalu->nal_unit_type = unit.empty() ? 0 : unit[0] & 0x1F;
  return static_cast<int>(unit.size()) + prefix;
}

void H264RtpSender::dump(const NALU_t& nalu) {
  DLOG("%3d, len: %6d  nal_unit_type: %x", dumped_++, static_cast<int>(nalu.len),
       nalu.nal_unit_type);
}

void H264RtpSender::sendPacket(int socket, const std::vector<uint8_t>& packet) {
  if (send(socket, packet.data(), packet.size(), 0) < 0) DLOG("rtp send failed");
}

int H264RtpSender::startH264Rtp(const std::string& path, const std::string& host, uint16_t port) {
  if (!OpenBitstreamFile(path)) return -1;
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // s is tested first so that connect is not tried without a socket. Connecting fixes the peer,
  // which lets sendPacket use send without an address.
  if (s < 0 || inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
      connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (s >= 0) close(s);
    return -1;
  }
  NALU_t* n = AllocNALU(8000000);
  uint16_t seq = 0;
  uint32_t timestamp = 0;
  std::vector<uint8_t> packet;
  int got = 0;
  while ((got = GetAnnexbNALU(n)) != 0) {
    if (got < 0 || n->len == 0) break;  // no start code: the rest is not a byte stream
    dump(*n);
    timestamp += kTimestampStep;
    const uint8_t nri = static_cast<uint8_t>(n->nal_reference_idc);
    const uint8_t type = static_cast<uint8_t>(n->nal_unit_type);
    if (n->len <= kMaxPayload) {
      putHeader(packet, true, seq++, timestamp);
      packet.push_back(nri | type);
      packet.insert(packet.end(), n->buf.begin() + 1, n->buf.begin() + n->len);
      sendPacket(s, packet);
      continue;
    }
    const unsigned k = n->len / kMaxPayload + (n->len % kMaxPayload ? 1 : 0);
    for (unsigned f = 0; f < k; ++f) {
      const bool first = f == 0, last = f == k - 1;
      putHeader(packet, last, seq++, timestamp);
      packet.push_back(nri | kFuA);
      // For header 0x65 the indicator is 0x60 | 28 = 0x7C, and the FU header is 0x85 on the first
      // fragment, 0x05 in the middle and 0x45 on the last.
      packet.push_back(static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | type));
      // Offset 1 skips the NAL header, whose bits already travel in the two bytes above. A
      // 3000-byte unit gives k = 3 and fragments of 1400, 1400 and 199 bytes, 2999 in all.
      const unsigned from = 1 + f * kMaxPayload;
      const unsigned count = last ? n->len - (k - 1) * kMaxPayload - 1 : kMaxPayload;
      packet.insert(packet.end(), n->buf.begin() + from, n->buf.begin() + from + count);
      sendPacket(s, packet);
    }
  }
  FreeNALU(n);
  close(s);
  return 0;
}

}  // namespace media

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace media {

// One NAL unit of the sender's input, header byte first, without its start code.
struct NALU_t {
  int startcodeprefix_len = 0;  // 3 or 4
  unsigned len = 0;
  unsigned max_size = 0;
  int forbidden_bit = 0;
  int nal_reference_idc = 0;  // the two bits in place (mask 0x60)
  int nal_unit_type = 0;
  std::vector<uint8_t> buf;
};

int InitWinsock();
NALU_t* AllocNALU(int size);
void FreeNALU(NALU_t* n);
bool FindStartCode2(const uint8_t* bytes);  // 00 00 01
bool FindStartCode3(const uint8_t* bytes);  // 00 00 00 01

// Streams an H.264 byte-stream file as RTP (payload type 96, SSRC 10, single units up to 1,400
// bytes, FU-A fragments beyond) over UDP, as fast as the file is read. A test tool.
class H264RtpSender {
 public:
  static constexpr unsigned kMaxPayload = 1400;
  static constexpr uint32_t kTimestampStep = 90000 / 15;

  H264RtpSender() = default;
  ~H264RtpSender();
  H264RtpSender(const H264RtpSender&) = delete;
  H264RtpSender& operator=(const H264RtpSender&) = delete;

  bool OpenBitstreamFile(const std::string& path);
  // Bytes consumed (start code included), 0 at the end of the file, -1 without a start code.
  int GetAnnexbNALU(NALU_t* nalu);
  void dump(const NALU_t& nalu);
  // Sends the whole file to host:port; 0 when it was read to its end, -1 when it or the socket
  // could not be opened.
  int startH264Rtp(const std::string& path, const std::string& host, uint16_t port);

 private:
  void sendPacket(int socket, const std::vector<uint8_t>& packet);

  FILE* bits_ = nullptr;
  int dumped_ = 0;
};

}  // namespace media

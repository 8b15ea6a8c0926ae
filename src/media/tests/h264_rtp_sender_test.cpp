/*
 * Sends a small H.264 file over RTP to a loopback socket and checks each packet that arrives. The
 * units' sizes lie at and just above the limit for a single packet, so both whole units and
 * fragments occur. The socket is bound before the sender starts, because a datagram sent to an
 * unbound port would be lost.
 */
#include "media/h264_rtp_sender.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/config.h"

namespace media {
namespace {

std::vector<uint8_t> unit(size_t size, uint8_t header) {
  std::vector<uint8_t> u(size);
  u[0] = header;
  // The filling runs from 1 to 200 and is never 0, so no start code can turn up inside a unit.
  for (size_t i = 1; i < size; ++i) u[i] = static_cast<uint8_t>(i % 200 + 1);
  return u;
}

TEST(H264RtpSender, StartCodes) {
  const uint8_t four[] = {0, 0, 0, 1};
  const uint8_t three[] = {0, 0, 1, 9};
  EXPECT_FALSE(FindStartCode2(four));
  EXPECT_TRUE(FindStartCode3(four));
  EXPECT_TRUE(FindStartCode2(three));
}

TEST(H264RtpSender, UnitsGoOutWholeOrAsFragments) {
  QTemporaryDir dir;
  const QString path = dir.filePath("in.264");
  const std::vector<std::vector<uint8_t>> units = {unit(1400, 0x65), unit(2801, 0x41),
                                                   unit(1401, 0x65)};
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    bool four = true;
    for (const auto& u : units) {
      file.write(four ? QByteArray("\0\0\0\1", 4) : QByteArray("\0\0\1", 3));
      file.write(reinterpret_cast<const char*>(u.data()), qint64(u.size()));
      four = !four;
    }
  }
  const int rx = socket(AF_INET, SOCK_DGRAM, 0);
  // The port is left at 0, so the system picks a free one, which getsockname then reports.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t len = sizeof at;
  getsockname(rx, reinterpret_cast<sockaddr*>(&at), &len);
  auto config = platform::Config::get();
  config.rtpPort = ntohs(at.sin_port);
  platform::Config::set(config);

  H264RtpSender sender;
  ASSERT_EQ(sender.startH264Rtp(path.toStdString(), "127.0.0.1", platform::Config::get().rtpPort),
            0);

  struct Expected {
    size_t size;
    bool marker;
    int fuHeader;  // -1: single unit
  };
  // A whole unit has 12 bytes of RTP header in front, 1400 + 12 = 1412. A fragment has 14 and
  // leaves out the unit's own header byte: 2801 becomes 1400 + 1400, then a closing packet with no
  // payload. In the last byte 0x80 marks the first fragment, 0x40 the last, and the low bits give
  // the unit's type.
  const Expected expected[] = {{1412, true, -1}, {1414, false, 0x81}, {1414, false, 0x01},
                               {14, true, 0x41}, {1414, false, 0x85}, {14, true, 0x45}};
  timeval wait{5, 0};
  // With a time limit a missing packet makes recv return -1 and fails the test instead of hanging
  // it.
  setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  uint8_t packet[2000];
  uint32_t lastTimestamp = 0;
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const ssize_t n = recv(rx, packet, sizeof packet, 0);
    ASSERT_EQ(n, ssize_t(expected[i].size));
    EXPECT_EQ(packet[0], 0x80);
    EXPECT_EQ(packet[1] & 0x7F, 96);
    EXPECT_EQ(bool(packet[1] & 0x80), expected[i].marker);
    EXPECT_EQ((packet[2] << 8) | packet[3], int(i));
    EXPECT_EQ(packet[11], 10);
    const uint32_t timestamp =
        (uint32_t(packet[4]) << 24) | (packet[5] << 16) | (packet[6] << 8) | packet[7];
    // The timestamp moves on with each unit and not with each packet: 6000, then 12000 three
    // times, then 18000 twice.
    if (i == 0 || expected[i].fuHeader & 0x80 || expected[i].fuHeader == -1) {
      EXPECT_EQ(timestamp, lastTimestamp + 6000);
    } else {
      EXPECT_EQ(timestamp, lastTimestamp);
    }
    lastTimestamp = timestamp;
    if (expected[i].fuHeader < 0) {
      EXPECT_EQ(packet[12], 0x65);
      EXPECT_EQ(0, memcmp(packet + 13, units[0].data() + 1, 1399));
    } else {
      EXPECT_EQ(packet[12] & 0x1F, 28);
      EXPECT_EQ(packet[13], expected[i].fuHeader);
    }
  }
  close(rx);
}

TEST(H264RtpSender, MissingFileIsAnErrorNotAnExit) {
  H264RtpSender sender;
  EXPECT_EQ(sender.startH264Rtp("/nonexistent/in.264", "127.0.0.1", 9), -1);
}

}  // namespace
}  // namespace media

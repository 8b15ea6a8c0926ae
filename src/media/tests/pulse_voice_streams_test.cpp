#include "media/pulse_voice_streams.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>

#include "platform/testing/own_sound_server.h"

namespace media {
namespace {

constexpr int kBufferBytes = 1600;

// PULSE_SERVER for one case, put back after it.
class ServerAddress {
 public:
  explicit ServerAddress(const QString& address) : before_(qgetenv("PULSE_SERVER")) {
    qputenv("PULSE_SERVER", address.toUtf8());
  }
  ~ServerAddress() { qputenv("PULSE_SERVER", before_); }

 private:
  QByteArray before_;
};

// A socket that takes connections into its backlog and never reads or answers them.
class SilentServer {
 public:
  explicit SilentServer(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    listening_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 8) == 0;
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

// Whatever stands at the address, opening gives up or gives streams that work: the voice thread
// is never held past the connect's deadline, which the test run's timeout would catch.
TEST(PulseVoiceStreams, OpenGivesUpOnNoServerAndOnOneThatNeverAnswers) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    SCOPED_TRACE("nothing at the address");
    ServerAddress address("unix:" + dir.filePath("none"));
    EXPECT_EQ(PulseVoiceStreams::open(kBufferBytes), nullptr);
  }
  {
    SCOPED_TRACE("a server that never answers");
    SilentServer silent(dir.filePath("silent"));
    ASSERT_TRUE(silent.listening());
    ServerAddress address("unix:" + dir.filePath("silent"));
    EXPECT_EQ(PulseVoiceStreams::open(kBufferBytes), nullptr);
  }
  {
    SCOPED_TRACE("a server that runs");
    platform::testing::OwnSoundServer server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    ServerAddress address(server.address());
    const auto streams = PulseVoiceStreams::open(kBufferBytes);
    ASSERT_NE(streams, nullptr);
    EXPECT_FALSE(streams->failed());
  }
}

}  // namespace
}  // namespace media

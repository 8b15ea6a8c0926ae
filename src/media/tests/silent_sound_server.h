#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstring>
#include <vector>

namespace media::testing {

// PULSE_SERVER for one case, put back after it.
class ServerAddress {
 public:
  explicit ServerAddress(const QString& address) : before_(qgetenv("PULSE_SERVER")) {
    qputenv("PULSE_SERVER", address.toUtf8());
  }
  ~ServerAddress() { qputenv("PULSE_SERVER", before_); }
  ServerAddress(const ServerAddress&) = delete;
  ServerAddress& operator=(const ServerAddress&) = delete;

 private:
  QByteArray before_;
};

// A sound server that takes connections into its backlog and never answers them.
class SilentServer {
 public:
  explicit SilentServer(const QString& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    listening_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 8) == 0;
  }
  ~SilentServer() {
    for (int connection : taken_) ::close(connection);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  bool listening() const { return listening_; }

  // Whether the oldest connection waiting in the backlog is still open at the client's end: what
  // the client sent is read and never answered. Takes that connection off the backlog and holds
  // it, silent; false when none waits.
  bool oldestConnectionStillOpen() {
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    bool open = true;
    char bytes[4096];
    for (;;) {
      const ssize_t got = ::recv(connection, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) continue;
      open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
    taken_.push_back(connection);
    return open;
  }

 private:
  int fd_;
  bool listening_ = false;
  std::vector<int> taken_;
};

}  // namespace media::testing

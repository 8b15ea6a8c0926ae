#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace linktest {

// The server's end of a TCP exchange, as plain sockets on loopback: the tests that hold the
// client to the protocol's bytes put nothing of the client's own code on the other side.
class TcpPeer {
 public:
  static constexpr int kWaitMs = 10000;

  TcpPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~TcpPeer() {
    hangUp();
    ::close(listener_);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  uint16_t port() const { return port_; }

  bool accept() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) != 1) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }
  // Exactly n bytes, or what came before the client hung up or fell silent.
  std::string read(size_t n) {
    std::string out;
    while (out.size() < n && readSome(out, n - out.size())) {
    }
    return out;
  }
  // Up to and with `end`, or what came before the client hung up or fell silent.
  std::string readThrough(const std::string& end) {
    std::string out;
    while (out.find(end) == std::string::npos && readSome(out, 1)) {
    }
    return out;
  }
  // Everything until the client hangs up; nothing when it falls silent instead.
  std::optional<std::string> readToEnd() {
    std::string out;
    for (;;) {
      pollfd p{connection_, POLLIN, 0};
      if (::poll(&p, 1, kWaitMs) != 1) return std::nullopt;
      char buffer[4096];
      const ssize_t got = ::recv(connection_, buffer, sizeof buffer, 0);
      if (got == 0) return out;
      if (got < 0) return std::nullopt;
      out.append(buffer, static_cast<size_t>(got));
    }
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void hangUp() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

 private:
  bool readSome(std::string& into, size_t most) {
    pollfd p{connection_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) != 1) return false;
    char buffer[4096];
    const ssize_t got = ::recv(connection_, buffer, std::min(most, sizeof buffer), 0);
    if (got <= 0) return false;
    into.append(buffer, static_cast<size_t>(got));
    return true;
  }

  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
};

}  // namespace linktest

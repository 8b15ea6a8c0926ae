// A listening TCP socket on loopback, at a port the system picks: the peer a fuzz program plays
// against the code under test. A program that cannot have one stops.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

struct LoopbackListener {
  int fd;
  uint16_t port;
};

inline LoopbackListener listenOnLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    __builtin_trap();
  return {fd, ntohs(address.sin_port)};
}

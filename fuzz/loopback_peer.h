// The peer a fuzz program plays against the code under test over TCP on loopback.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

struct LoopbackListener {
  int fd;
  uint16_t port;
};

// A listening socket at a port the system picks. A program that cannot have one stops.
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

// Sends `reply` on `fd` in pieces of `piece` bytes a little apart, so that the reader sees them
// one by one, and after the sixteenth the rest at once.
inline void sendInPieces(int fd, const uint8_t* reply, size_t size, size_t piece) {
  for (int pieces = 0; size > 0; ++pieces) {
    const size_t n = pieces < 16 ? std::min(piece, size) : size;
    if (::send(fd, reply, n, MSG_NOSIGNAL) <= 0) return;
    reply += n;
    size -= n;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

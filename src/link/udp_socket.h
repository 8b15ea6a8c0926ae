#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace devlink {

// An IPv4 address and port in host order.
struct UdpEndpoint {
  uint32_t ip = 0;
  uint16_t port = 0;

  bool operator==(const UdpEndpoint&) const = default;
  bool empty() const { return ip == 0 && port == 0; }
  std::string ipText() const;
  std::string toString() const;
  // Dotted IPv4 text and a port; nullopt for anything else.
  static std::optional<UdpEndpoint> parse(const std::string& ip, uint16_t port);
};

// A UDP socket owning its descriptor. Virtual so that a simulated network (devsim's fault
// switches) can stand between a session and the wire.
class UdpSocket {
 public:
  UdpSocket();
  virtual ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool valid() const { return fd_ >= 0; }
  virtual bool bind(const UdpEndpoint& local);
  // Bytes sent, or -1.
  virtual int sendTo(const UdpEndpoint& to, const void* data, size_t length);
  // Waits up to `timeoutMs` for one datagram: its length, 0 when none came, -1 on an error.
  virtual int receiveFrom(void* buffer, size_t capacity, UdpEndpoint& from, int timeoutMs);
  virtual std::optional<UdpEndpoint> localEndpoint() const;

 protected:
  int fd_ = -1;
};

}  // namespace devlink

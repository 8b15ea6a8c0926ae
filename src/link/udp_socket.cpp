/*
 * Wraps one IPv4 UDP descriptor, opened in the constructor and closed in the destructor, behind
 * calls that take and return endpoints in host order. Two helpers convert between those endpoints
 * and the network order of the socket calls. A failed open leaves fd_ negative, so valid() is to
 * be checked before use.
 */
#include "udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace devlink {

namespace {

sockaddr_in toSockaddr(const UdpEndpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint.ip);
  address.sin_port = htons(endpoint.port);
  return address;
}

UdpEndpoint fromSockaddr(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

std::string UdpEndpoint::ipText() const {
  in_addr address{htonl(ip)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::string UdpEndpoint::toString() const { return ipText() + ":" + std::to_string(port); }

std::optional<UdpEndpoint> UdpEndpoint::parse(const std::string& ip, uint16_t port) {
  in_addr address{};
  // inet_pton takes just the four-part decimal form, so host names and empty text give nullopt.
  if (inet_pton(AF_INET, ip.c_str(), &address) != 1) return std::nullopt;
  return UdpEndpoint{ntohl(address.s_addr), port};
}

UdpSocket::UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::bind(const UdpEndpoint& local) {
  const auto address = toSockaddr(local);
  return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

int UdpSocket::sendTo(const UdpEndpoint& to, const void* data, size_t length) {
  const auto address = toSockaddr(to);
  return static_cast<int>(::sendto(fd_, data, length, MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int UdpSocket::receiveFrom(void* buffer, size_t capacity, UdpEndpoint& from, int timeoutMs) {
  pollfd readable{fd_, POLLIN, 0};
  const int ready = ::poll(&readable, 1, timeoutMs);
  // A signal ends the wait early and counts as no datagram, so 0 can come before timeoutMs has
  // passed.
  if (ready <= 0) return ready < 0 && errno != EINTR ? -1 : 0;
  sockaddr_in address{};
  socklen_t addressLength = sizeof address;
  const auto n =
      ::recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&address), &addressLength);
  // ECONNREFUSED is the echo of an earlier send to a closed port, not a failure of this socket. On
  // this path from stays untouched.
  if (n < 0) return errno == EAGAIN || errno == ECONNREFUSED ? 0 : -1;
  from = fromSockaddr(address);
  return static_cast<int>(n);
}

std::optional<UdpEndpoint> UdpSocket::localEndpoint() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // After a bind to port 0 this gives the port the system picked.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
  if (address.sin_family != AF_INET) return std::nullopt;
  return fromSockaddr(address);
}

}  // namespace devlink

/*
 * Simulates a device that learns its network name and key from the lengths of UDP datagrams alone.
 * start() binds the socket and runs receive() on a thread, which feeds the decoder until a result
 * comes out, compares that with the home network and, on a match, sends the replies and calls the
 * callback. mutex_ guards the result, the marker count and the callback, which that thread shares
 * with its callers.
 */
#include "smart_config_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace devsim {
namespace {

// Longer than any datagram of the coding (at most 1,600 bytes), and of other bytes.
const std::string kMarker(1800, 'm');

}  // namespace

SmartConfigDevice::SmartConfigDevice(Options options)
    : options_(std::move(options)), provisioned_(options_.uid) {}

SmartConfigDevice::~SmartConfigDevice() { stop(); }

uint16_t SmartConfigDevice::start() {
  stop();
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  socklen_t length = sizeof address;
  const int on = 1;
  if (socket_ < 0 || ::inet_pton(AF_INET, options_.host.c_str(), &address.sin_addr) != 1 ||
      ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    throw std::runtime_error("smart-config device: cannot listen on " + options_.host);
  }
  // A full pass of a long name arrives faster than a small buffer drains.
  const int buffer = 4 << 20;
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // With port 0 the kernel picks a free port; getsockname has written it into address.
  port_ = ntohs(address.sin_port);
  // Set before the thread exists, or receive() could see false and return at once.
  running_ = true;
  thread_ = std::thread([this] { receive(); });
  return port_;
}

// Joins before closing, so the thread never polls a closed descriptor; it sees running_ change
// within one 50 ms poll. Not to be called from the joined callback, which runs on the thread being
// joined.
void SmartConfigDevice::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  provisioned_.stopAnsweringSearches();
}

std::optional<LengthDecoder::Result> SmartConfigDevice::decoded() const {
  const std::lock_guard lock(mutex_);
  return decoded_;
}

std::string SmartConfigDevice::freeDataName() const {
  const auto result = decoded();
  if (!result || result->freeData.size() < 2 || result->freeData[0] != 3) return {};
  // Bytes 3, 4, "Door" give "Door". The cast keeps lengths above 127 positive, and substr clips a
  // length that runs past the end.
  return result->freeData.substr(2, uint8_t(result->freeData[1]));
}

void SmartConfigDevice::setOnJoined(std::function<void()> joined) {
  const std::lock_guard lock(mutex_);
  onJoined_ = std::move(joined);
}

bool SmartConfigDevice::settle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Read before the marker goes out: receive() may count it before the wait below begins.
  const uint64_t awaited = markersRead_ + 1;
  lock.unlock();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port_);
  const bool sent =
      ::inet_pton(AF_INET, options_.host.c_str(), &to.sin_addr) == 1 &&
      ::sendto(fd, kMarker.data(), kMarker.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) == ssize_t(kMarker.size());
  ::close(fd);
  if (!sent) return false;
  lock.lock();
  return markerRead_.wait_for(lock, timeout, [&] { return markersRead_ >= awaited; });
}

void SmartConfigDevice::receive() {
  // Larger than the marker, so that one arrives whole and can be compared.
  std::vector<char> buffer(2048);
  std::minstd_rand loss(7);
  while (running_) {
    pollfd wait{socket_, POLLIN, 0};
    if (::poll(&wait, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), 0);
    if (n < 0) continue;
    if (size_t(n) == kMarker.size() && std::string_view(buffer.data(), n) == kMarker) {
      const std::lock_guard lock(mutex_);
      ++markersRead_;
      markerRead_.notify_all();
      continue;
    }
    ++datagrams_;
    // With 30, draws 0 to 29 drop the datagram and 30 to 99 keep it. A dropped one is already in
    // datagrams_.
    if (options_.lossPercent > 0 && int(loss() % 100) < options_.lossPercent) continue;
    std::function<void()> joined;
    {
      const std::lock_guard lock(mutex_);
      if (decoded_) continue;
      decoder_.feed(uint32_t(n));
      decoded_ = decoder_.result();
      if (!decoded_) continue;
      // A wrong password leaves the device where it was.
      if (decoded_->ssid != options_.homeSsid || decoded_->key != options_.homeKey) continue;
      // Copied so that it runs without the lock and may itself call decoded().
      joined = onJoined_;
    }
    joined_ = true;
    if (options_.replyPort != 0)
      for (int i = 0; i < options_.replies; ++i)
        provisioned_.sendConfigReply(options_.replyHost, options_.replyPort, i);
    if (joined) joined();
  }
}

}  // namespace devsim

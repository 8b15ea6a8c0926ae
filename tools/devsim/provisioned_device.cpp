#include "provisioned_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace devsim {

ProvisionedDevice::ProvisionedDevice(std::string uid) : uid_(std::move(uid)) {}

ProvisionedDevice::~ProvisionedDevice() { stopAnnouncing(); }

std::string ProvisionedDevice::configReply(int index) const {
  return "{\"code\":\"RAZEVARA2\",\"status\":\"config\",\"index\":" + std::to_string(index) +
         ",\"uid\":\"" + uid_ + "\"}";
}

bool ProvisionedDevice::sendDatagram(const std::string& host, uint16_t port,
                                     const std::string& text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t n = ::sendto(fd, text.data(), text.size(), 0,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  return n == static_cast<ssize_t>(text.size());
}

bool ProvisionedDevice::sendConfigReply(const std::string& host, uint16_t port, int index) const {
  return sendDatagram(host, port, configReply(index));
}

void ProvisionedDevice::startAnnouncing(const std::string& host, uint16_t port, int intervalMs) {
  stopAnnouncing();
  announcing_ = true;
  announcer_ = std::thread([this, host, port, intervalMs] {
    std::unique_lock lock(mutex_);
    for (int index = 0; announcing_; ++index) {
      sendConfigReply(host, port, index);
      wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return !announcing_; });
    }
  });
}

void ProvisionedDevice::stopAnnouncing() {
  {
    std::lock_guard lock(mutex_);
    announcing_ = false;
  }
  wake_.notify_all();
  if (announcer_.joinable()) announcer_.join();
}

}  // namespace devsim

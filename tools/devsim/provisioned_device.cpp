/*
 * Plays a device on the local network over UDP, with two independent threads. One sends a config
 * reply at an interval with a rising index, sleeping on a condition variable so that a stop need
 * not wait out the interval. The other blocks on a bound socket and returns the index of a JSON
 * request to its sender. Each start call first stops its own earlier thread, and the destructor
 * joins both, since both use this object.
 */
#include "provisioned_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "link/json_node.h"
#include "link/json_parser.h"

namespace devsim {

ProvisionedDevice::ProvisionedDevice(std::string uid) : uid_(std::move(uid)) {}

ProvisionedDevice::~ProvisionedDevice() {
  stopAnnouncing();
  stopAnsweringSearches();
}

std::string ProvisionedDevice::configReply(int index) const {
  return "{\"code\":\"RAZEVARA2\",\"status\":\"config\",\"index\":" + std::to_string(index) +
         ",\"uid\":\"" + uid_ + "\"}";
}

bool ProvisionedDevice::sendDatagram(const std::string& host, uint16_t port,
                                     const std::string& text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton takes a dotted IPv4 address, so a host name gives false here, before there is a
  // socket to close.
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
    // The lock is held through each send and given up during the wait, so stopAnnouncing() clears
    // the flag between sends, not in the middle of one.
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

uint16_t ProvisionedDevice::answerSearches(const std::string& host, uint16_t port,
                                           std::string status) {
  stopAnsweringSearches();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  searchSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (searchSocket_ < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      ::bind(searchSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(searchSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // No thread exists yet, so this closes the socket if it was opened and sets the field back to
    // -1.
    stopAnsweringSearches();
    throw std::runtime_error("device: cannot answer searches on " + host);
  }
  answerer_ = std::thread([this, fd = searchSocket_, status = std::move(status)] {
    char request[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(fd, request, sizeof request - 1, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) return;  // shut down
      request[n] = '\0';
      json_node* root = nullptr;
      if (json_parse_document(&root, request) != JSON_RESULT_OK) continue;
      const json_node* index = json_find_first_label(root, "index");
      // An index whose text is 7 gives 7, and a request without one gives 0. The number is taken
      // before json_free_value() releases the tree.
      const int value =
          index && index->child && index->child->text ? std::atoi(index->child->text) : 0;
      json_free_value(&root);
      const std::string answer = "{\"code\":\"RAZEVARA2\",\"status\":\"" + status +
                                 "\",\"index\":" + std::to_string(value) + ",\"uid\":\"" + uid_ +
                                 "\"}";
      ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  });
  // getsockname() has overwritten the address, so a requested port 0 comes back as the port the
  // system chose.
  return ntohs(address.sin_port);
}

void ProvisionedDevice::stopAnsweringSearches() {
  // The order matters: shutdown wakes the blocked recvfrom(), the join waits for the thread, and
  // the close comes last so the descriptor number cannot be reused while the thread still reads
  // from it.
  if (searchSocket_ >= 0) ::shutdown(searchSocket_, SHUT_RDWR);
  if (answerer_.joinable()) answerer_.join();
  if (searchSocket_ >= 0) ::close(searchSocket_);
  searchSocket_ = -1;
}

}  // namespace devsim

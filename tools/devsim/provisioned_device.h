#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace devsim {

// A device that has just joined the home network and announces itself to the app's
// configuration-reply listener with a UDP datagram, repeated as real devices do.
class ProvisionedDevice {
 public:
  explicit ProvisionedDevice(std::string uid);
  ~ProvisionedDevice();
  ProvisionedDevice(const ProvisionedDevice&) = delete;
  ProvisionedDevice& operator=(const ProvisionedDevice&) = delete;

  const std::string& uid() const { return uid_; }
  // The device's configuration reply for `index`, as JSON text.
  std::string configReply(int index = 0) const;
  // Sends one datagram; false when it could not be sent.
  static bool sendDatagram(const std::string& host, uint16_t port, const std::string& text);
  bool sendConfigReply(const std::string& host, uint16_t port, int index = 0) const;

  // Sends the reply every `intervalMs` until stopAnnouncing(), counting up "index".
  void startAnnouncing(const std::string& host, uint16_t port, int intervalMs);
  void stopAnnouncing();

  // Answers the app's subnet search requests on host:port (0: a free port) with `status`
  // ("searching" or "config") and the request's "index". Returns the port.
  uint16_t answerSearches(const std::string& host, uint16_t port, std::string status);
  void stopAnsweringSearches();

 private:
  std::string uid_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool announcing_ = false;
  std::thread announcer_;
  int searchSocket_ = -1;
  std::thread answerer_;
};

}  // namespace devsim

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "provisioned_device.h"

namespace devsim {

// A device in hotspot mode: its web server takes the app's forms (plain HTTP POST /No_content,
// bodies kept as they came). The start form makes it send its configuration replies, a set
// number a while apart; it joins its home network with the credentials that answer its last
// reply (a wrong password does not join).
class SoftApDevice {
 public:
  struct Options {
    std::string uid = "PLSOFTAPDEVICE000001";
    std::string host = "127.0.0.1";  // 192.168.1.1 on a device's own hotspot
    uint16_t port = 0;               // 80 on the device; 0: a free one
    std::string homeSsid;
    std::string homePassword;
    std::string replyHost = "127.0.0.1";
    uint16_t replyPort = 15274;
    int replies = 3;
    int replyIntervalMs = 1000;
  };

  explicit SoftApDevice(Options options);
  ~SoftApDevice();
  SoftApDevice(const SoftApDevice&) = delete;
  SoftApDevice& operator=(const SoftApDevice&) = delete;

  uint16_t start();
  void stop();
  uint16_t port() const { return port_; }
  const std::string& uid() const { return options_.uid; }

  // The bodies posted so far, oldest first, and their headers' "content-type" values.
  std::vector<std::string> bodies() const;
  std::vector<std::string> contentTypes() const;
  bool joined() const { return joined_.load(); }
  // Called once on joining, on the server's thread.
  void setOnJoined(std::function<void()> joined);

 private:
  void serve();
  void handle(int connection);
  void sendReplies();

  Options options_;
  ProvisionedDevice provisioned_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> joined_{false};
  std::thread server_;
  std::thread replier_;
  mutable std::mutex mutex_;
  std::vector<std::string> bodies_;
  std::vector<std::string> contentTypes_;
  int credentials_ = 0;
  std::function<void()> onJoined_;
};

}  // namespace devsim

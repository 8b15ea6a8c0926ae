#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "length_decoder.h"
#include "provisioned_device.h"

namespace devsim {

// A device waiting to be set up by the datagram-length coding: it listens on the gateway's
// port, decodes the lengths, and when the name and key are those of its home network it
// joins: it sends its configuration reply and answers the app's subnet search.
class SmartConfigDevice {
 public:
  struct Options {
    std::string uid = "PLSMARTCONFIG0000001";
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // the gateway's port; 0: a free one
    std::string homeSsid;
    std::string homeKey;
    // Where the configuration reply goes; port 0 sends none.
    std::string replyHost = "127.0.0.1";
    uint16_t replyPort = 0;
    int replies = 3;
    // This share of the datagrams is lost before decoding, drawn from a fixed seed.
    int lossPercent = 0;
  };

  explicit SmartConfigDevice(Options options);
  ~SmartConfigDevice();
  SmartConfigDevice(const SmartConfigDevice&) = delete;
  SmartConfigDevice& operator=(const SmartConfigDevice&) = delete;

  uint16_t start();
  void stop();
  uint16_t port() const { return port_; }
  const std::string& uid() const { return options_.uid; }
  ProvisionedDevice& provisioned() { return provisioned_; }

  // What the device decoded first, once it has.
  std::optional<LengthDecoder::Result> decoded() const;
  bool joined() const { return joined_.load(); }
  uint64_t datagrams() const { return datagrams_.load(); }
  // Returns once every datagram that reached the device before the call is counted in
  // datagrams(): a marker sent now is read after them. False when it is not read in time.
  bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The name in the free data (after the byte 3 and the length), empty when none.
  std::string freeDataName() const;
  // Called once on joining, on the device's thread.
  void setOnJoined(std::function<void()> joined);

 private:
  void receive();

  Options options_;
  ProvisionedDevice provisioned_;
  int socket_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> joined_{false};
  std::atomic<uint64_t> datagrams_{0};
  mutable std::mutex mutex_;
  std::condition_variable markerRead_;
  uint64_t markersRead_ = 0;
  LengthDecoder decoder_;
  std::optional<LengthDecoder::Result> decoded_;
  std::function<void()> onJoined_;
};

}  // namespace devsim

#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_streamer.h"
#include "fault_switch.h"
#include "link/p2p_session.h"
#include "simulated_device.h"

namespace devsim {

// A simulated device's P2P end: the library's device role on its own session, behind a
// FaultSwitch. It logs in to both rendezvous servers, takes one client at a time (a new client
// asking gets a fresh session from the same login, so the servers' record of it stays right) and
// either returns every stream message and raw datagram it receives (echoing) or, given its
// simulated device, streams that device's picture and sound between the relay's start and stop.
class P2PDevice {
 public:
  struct Options {
    std::string uid;
    std::string localIp = "127.0.0.1";
    bool echo = true;
  };

  // Given `device`, the device streams and does not echo.
  P2PDevice(Options options, std::vector<devlink::UdpEndpoint> servers,
            std::shared_ptr<SimulatedDevice> device = nullptr);
  ~P2PDevice();
  P2PDevice(const P2PDevice&) = delete;
  P2PDevice& operator=(const P2PDevice&) = delete;

  // Logs in; throws when the session cannot start.
  void start();
  // Goes silent at once: no answer, no heartbeat.
  void stop();

  const std::string& uid() const { return options_.uid; }
  FaultSwitch& faults() { return *faults_; }
  devlink::P2PSession& session() { return *session_; }
  bool connected() const;
  // The latest raw datagrams received (the user's voice), oldest first: at most kRawKept, so
  // that a long session's talk does not pile up.
  static constexpr size_t kRawKept = 1500;  // a minute of 40 ms blocks
  std::vector<std::string> rawReceived() const;
  // Raw datagrams received since the device started, kept or not.
  uint64_t rawReceivedCount() const;
  // The kept datagrams after the first `count` of rawReceivedCount().
  std::vector<std::string> rawReceivedAfter(uint64_t count) const;
  // The stream of a device given its simulated device; null for an echoing one.
  DeviceStreamer* streamer() { return streamer_.get(); }

  // The rendezvous servers tell the device that `client` asks for it.
  void clientAsked(const devlink::UdpEndpoint& client);

 private:
  void startSession();
  void echoLoop();

  Options options_;
  std::string serversJson_;
  std::shared_ptr<FaultSwitch> faults_;
  std::unique_ptr<devlink::P2PSession> session_;
  mutable std::mutex mutex_;
  std::optional<devlink::UdpEndpoint> servingClient_;
  std::deque<std::string> rawReceived_;
  uint64_t rawReceivedCount_ = 0;
  std::atomic<bool> running_{false};
  std::thread echoThread_;
  const std::shared_ptr<SimulatedDevice> device_;
  std::unique_ptr<DeviceStreamer> streamer_;
};

}  // namespace devsim

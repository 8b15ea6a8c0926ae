/*
 * Runs the device role of a P2P session whose sockets go through a fault switch. The constructor
 * writes the server list as the JSON that startSession() hands to the session; start() logs in and
 * then begins echoing or streaming, and stop() ends those before closing the session. Raw
 * datagrams arrive in the session's callback and are kept under the mutex with a running count.
 */
#include "p2p_device.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "faulty_udp_socket.h"

namespace devsim {

P2PDevice::P2PDevice(Options options, std::vector<devlink::UdpEndpoint> servers,
                     std::shared_ptr<SimulatedDevice> device)
    : options_(std::move(options)),
      faults_(std::make_shared<FaultSwitch>()),
      device_(std::move(device)) {
  serversJson_ = "[";
  for (const auto& server : servers) {
    faults_->allow(server);
    if (serversJson_.size() > 1) serversJson_ += ",";
    serversJson_ +=
        "{\"IP\":\"" + server.ipText() + "\",\"Port\":\"" + std::to_string(server.port) + "\"}";
  }
  serversJson_ += "]";
  session_ = std::make_unique<devlink::P2PSession>(
      [faults = faults_] { return std::make_shared<FaultyUdpSocket>(faults); });
  // With a device given, start() makes a streamer and no echo thread.
  if (device_) options_.echo = false;
}

P2PDevice::~P2PDevice() { stop(); }

void P2PDevice::start() {
  startSession();
  running_ = true;
  if (options_.echo) echoThread_ = std::thread([this] { echoLoop(); });
  if (device_) streamer_ = std::make_unique<DeviceStreamer>(*session_, device_);
}

void P2PDevice::stop() {
  running_ = false;
  // The echo thread and the streamer both use the session, so they must be gone before it is
  // closed.
  if (echoThread_.joinable()) echoThread_.join();
  streamer_.reset();
  session_->close();
  session_->init("");  // drops the record and leaves the threads idle
}

void P2PDevice::startSession() {
  if (session_->init(serversJson_) != 0 || session_->setLocalIP(options_.localIp) != 0) {
    throw std::runtime_error("P2P device " + options_.uid + ": bad server list");
  }
  session_->setUnreliable([this](const char* data, int length) {
    {
      std::lock_guard lock(mutex_);
      rawReceived_.emplace_back(data, static_cast<size_t>(length));
      if (rawReceived_.size() > kRawKept) rawReceived_.pop_front();
      ++rawReceivedCount_;
    }
    // Written after the mutex is released, so a slow write does not hold up the readers of the
    // kept datagrams.
    if (options_.echo) session_->write(devlink::P2PChannelRaw, data, static_cast<unsigned>(length));
  });
  if (const int result = session_->listen(options_.uid)) {
    throw std::runtime_error("P2P device " + options_.uid + ": listen failed " +
                             std::to_string(result));
  }
}

bool P2PDevice::connected() const { return session_->state() == devlink::P2PStateServerConnected; }

std::vector<std::string> P2PDevice::rawReceived() const { return rawReceivedAfter(0); }

uint64_t P2PDevice::rawReceivedCount() const {
  std::lock_guard lock(mutex_);
  return rawReceivedCount_;
}

std::vector<std::string> P2PDevice::rawReceivedAfter(uint64_t count) const {
  std::lock_guard lock(mutex_);
  // The number of datagrams already dropped. After 1600 received with 1500 kept it is 100: a count
  // of 1550 skips 1450 and returns the last 50, while a count of 40 returns all that are kept.
  const uint64_t firstKept = rawReceivedCount_ - rawReceived_.size();
  const auto skip = static_cast<long>(
      count > firstKept ? std::min(count - firstKept, uint64_t(rawReceived_.size())) : 0);
  return {rawReceived_.begin() + skip, rawReceived_.end()};
}

void P2PDevice::clientAsked(const devlink::UdpEndpoint& client) {
  std::lock_guard lock(mutex_);
  // Requests before start() or after stop() are ignored, so a stopped device does not log in
  // again.
  if (!running_) return;
  if (servingClient_ && *servingClient_ != client && session_->serveNextClient() != 0) {
    // The device role serves one client: a new one is served from the same login, or from a
    // fresh one while the first is still under way.
    session_->close();
    startSession();
  }
  servingClient_ = client;
}

void P2PDevice::echoLoop() {
  std::vector<char> buffer(256 * 1376);
  while (running_) {
    const int n =
        session_->read(devlink::P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), 20);
    if (n <= 0) {
      if (n == -1 && !connected()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // A write that returns -1 is tried again until it is taken or the device stops, so the message
    // is not dropped meanwhile.
    while (running_ && session_->write(devlink::P2PChannelKcp2, buffer.data(),
                                       static_cast<unsigned>(n)) == -1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

}  // namespace devsim

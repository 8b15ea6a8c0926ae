#include "simulated_device.h"

#include "link/command.h"

namespace devsim {

using namespace devlink;

namespace {

// Recognisable, position-dependent bytes, so a test sees any cut or reorder.
std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

}  // namespace

SimulatedDevice::SimulatedDevice(std::string uid, std::string token)
    : uid_(std::move(uid)), token_(std::move(token)) {
  stream_ = {{CommandCodeRelayH264KeyFrame, pattern(4000, 1)},
             {CommandCodeRelayH264Frame, pattern(1200, 2)},
             {CommandCodeRelayAACFrame, pattern(300, 3)},
             {CommandCodeRelayH264Frame, pattern(900, 4)},
             {CommandCodeRelayAACFrame, pattern(300, 5)}};
  installDefaultHandlers();
}

std::string SimulatedDevice::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void SimulatedDevice::setToken(std::string token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

std::vector<DeviceMessage> SimulatedDevice::handle(int cmd, std::span<const uint8_t> payload) {
  CommandHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(cmd);
    if (it == handlers_.end()) return {};
    handler = it->second;
  }
  return handler(*this, payload);
}

void SimulatedDevice::setHandler(int cmd, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[cmd] = std::move(handler);
}

std::vector<DeviceMessage> SimulatedDevice::stream() const {
  std::lock_guard lock(mutex_);
  return stream_;
}

void SimulatedDevice::setStream(std::vector<DeviceMessage> frames) {
  std::lock_guard lock(mutex_);
  stream_ = std::move(frames);
}

int SimulatedDevice::batteryLevel() const {
  std::lock_guard lock(mutex_);
  return batteryLevel_;
}

void SimulatedDevice::setBatteryLevel(int level) {
  std::lock_guard lock(mutex_);
  batteryLevel_ = level;
}

int SimulatedDevice::resolution() const {
  std::lock_guard lock(mutex_);
  return resolution_;
}

void SimulatedDevice::setResolution(int resolution) {
  std::lock_guard lock(mutex_);
  resolution_ = resolution;
}

bool SimulatedDevice::unlockSucceeds() const {
  std::lock_guard lock(mutex_);
  return unlockSucceeds_;
}

void SimulatedDevice::setUnlockSucceeds(bool succeeds) {
  std::lock_guard lock(mutex_);
  unlockSucceeds_ = succeeds;
}

int SimulatedDevice::unlockCount() const {
  std::lock_guard lock(mutex_);
  return unlockCount_;
}

void SimulatedDevice::installDefaultHandlers() {
  handlers_[CommandCodeUnlock] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    std::lock_guard lock(d.mutex_);
    ++d.unlockCount_;
    return std::vector<DeviceMessage>{
        {CommandCodeUnlockReply, {static_cast<uint8_t>(d.unlockSucceeds_ ? 1 : 0)}}};
  };
  handlers_[CommandCodeGetBattery] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    const int level = d.batteryLevel();
    DeviceMessage reply{CommandCodeGetBatteryReply, {}};
    if (level >= 0) reply.payload.push_back(static_cast<uint8_t>(level));
    return std::vector<DeviceMessage>{reply};
  };
  handlers_[CommandCodeSetResolution] = [](SimulatedDevice& d, std::span<const uint8_t> p) {
    if (!p.empty() && (p[0] == 1 || p[0] == 2)) d.setResolution(p[0]);
    return std::vector<DeviceMessage>{{CommandCodeSetResolutionReply, {}}};
  };
  handlers_[CommandCodeGetResolution] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    return std::vector<DeviceMessage>{
        {CommandCodeGetResolutionReply, {static_cast<uint8_t>(d.resolution())}}};
  };
}

}  // namespace devsim

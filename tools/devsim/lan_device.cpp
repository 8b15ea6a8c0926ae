/*
 * Connects a simulated device to its network connections: incoming messages are logged, then
 * answered on the connection they came from. Tests can also push messages or raw bytes, which go
 * to the connection that came last.
 */
#include "lan_device.h"

#include "command_connection.h"
#include "wire/command.h"

namespace devsim {

LanDevice::LanDevice(std::shared_ptr<SimulatedDevice> device) : device_(std::move(device)) {}

// Stops here because the base destructor runs only after the members the handlers use are gone.
LanDevice::~LanDevice() { stop(); }

CommandHandler LanDevice::handlerFor(CommandConnection& connection) {
  {
    std::lock_guard lock(mutex_);
    // Held weakly, so the device does not keep a finished connection alive; latest() then gives
    // null.
    latest_ = connection.shared_from_this();
  }
  return [this](CommandConnection& c, const devlink::Command& header,
                std::span<const uint8_t> payload) {
    {
      std::lock_guard lock(mutex_);
      received_.push_back(
          DeviceMessage{header.cmd, std::vector<uint8_t>(payload.begin(), payload.end())});
    }
    switch (header.cmd) {
      case devlink::CommandCodeLocalStartAV:
        // Sends the whole stream within this call, so a later stop command has nothing to end.
        for (const auto& frame : device_->stream()) c.send(frame.cmd, frame.payload);
        break;
      case devlink::CommandCodeLocalStopAV:
      case devlink::CommandCodeAccAudioData:
        break;
      default:
        for (const auto& reply : device_->handle(header.cmd, payload)) {
          c.send(reply.cmd, reply.payload);
        }
    }
  };
}

std::shared_ptr<CommandConnection> LanDevice::latest() const {
  std::lock_guard lock(mutex_);
  return latest_.lock();
}

bool LanDevice::sendMessage(int cmd, std::vector<uint8_t> payload) {
  auto c = latest();
  if (!c) return false;
  c->send(cmd, payload);
  return true;
}

bool LanDevice::sendRaw(std::vector<uint8_t> bytes) {
  auto c = latest();
  if (!c) return false;
  c->sendRaw(std::move(bytes));
  return true;
}

std::vector<DeviceMessage> LanDevice::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace devsim

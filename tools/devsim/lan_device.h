#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "command_server.h"
#include "simulated_device.h"

namespace devsim {

// A simulated device reached directly on the local network: it serves the LAN link's TCP port,
// streams on 11 until 10, and answers commands through the device's handlers.
class LanDevice : public CommandServer {
 public:
  explicit LanDevice(std::shared_ptr<SimulatedDevice> device);
  ~LanDevice() override;

  SimulatedDevice& device() { return *device_; }
  // To the latest connection; false when there is none.
  bool sendMessage(int cmd, std::vector<uint8_t> payload = {});
  bool sendRaw(std::vector<uint8_t> bytes);
  // Messages the app sent, oldest first.
  std::vector<DeviceMessage> received() const;

 protected:
  CommandHandler handlerFor(CommandConnection& connection) override;

 private:
  std::shared_ptr<CommandConnection> latest() const;

  const std::shared_ptr<SimulatedDevice> device_;
  mutable std::mutex mutex_;
  std::weak_ptr<CommandConnection> latest_;
  std::vector<DeviceMessage> received_;
};

}  // namespace devsim

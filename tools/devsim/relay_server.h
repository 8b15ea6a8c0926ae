#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command_server.h"
#include "device_directory.h"

namespace devsim {

// The device platform's relay server: an app registers a session for one device uid with that
// device's token, then its commands go to the device and the device's replies and stream come
// back. The fault switches and probes serve the tests; all are safe from any thread.
class RelayServer : public CommandServer {
 public:
  explicit RelayServer(DeviceDirectory& devices);
  ~RelayServer() override;

  // To the app session registered for `uid` (the latest one); false when there is none.
  bool sendMessage(const std::string& uid, int cmd, std::vector<uint8_t> payload = {});
  bool sendRaw(const std::string& uid, std::vector<uint8_t> bytes);
  // The server ends the session with 23 or 27 and waits for the app to close.
  bool endSession(const std::string& uid, int code);
  // Closes the session's connection without a word.
  bool drop(const std::string& uid);

  // Messages the app sent on sessions for `uid`, oldest first (registration excluded).
  std::vector<DeviceMessage> received(const std::string& uid) const;
  // Registrations accepted for `uid` so far.
  int registrations(const std::string& uid) const;

 protected:
  CommandConnection::MessageHandler handlerFor(CommandConnection& connection) override;

 private:
  std::shared_ptr<CommandConnection> sessionFor(const std::string& uid) const;
  void handle(CommandConnection& c, SimulatedDevice& device, const devlink::Command& header,
              std::span<const uint8_t> payload);

  DeviceDirectory& devices_;
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<CommandConnection>> sessions_;
  std::map<std::string, std::vector<DeviceMessage>> received_;
  std::map<std::string, int> registrations_;
};

}  // namespace devsim

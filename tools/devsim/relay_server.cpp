#include "relay_server.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "link/command.h"

namespace devsim {

using namespace devlink;

RelayServer::RelayServer(DeviceDirectory& devices) : devices_(devices) {}

RelayServer::~RelayServer() { stop(); }

CommandConnection::MessageHandler RelayServer::handlerFor(CommandConnection&) {
  // The device this connection registered for; none before registration.
  auto registered = std::make_shared<std::shared_ptr<SimulatedDevice>>();
  return [this, registered](CommandConnection& c, const Command& header,
                            std::span<const uint8_t> payload) {
    if (*registered) return handle(c, **registered, header, payload);
    const auto json = QJsonDocument::fromJson(QByteArray(
        reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())));
    const std::string uid = json.object().value("UID").toString().toStdString();
    const std::string token = json.object().value("token").toString().toStdString();
    auto device = devices_.find(uid);
    if (header.cmd != CommandCodeRegister || !device || device->token() != token) {
      const uint8_t refused[] = {1};
      c.send(CommandCodeRegister, refused);
      c.closeAfterWrites();
      return;
    }
    *registered = device;
    {
      std::lock_guard lock(mutex_);
      sessions_[uid] = c.shared_from_this();
      ++registrations_[uid];
    }
    c.send(CommandCodeRegister);
  };
}

void RelayServer::handle(CommandConnection& c, SimulatedDevice& device, const Command& header,
                         std::span<const uint8_t> payload) {
  {
    std::lock_guard lock(mutex_);
    received_[device.uid()].push_back(
        DeviceMessage{header.cmd, std::vector<uint8_t>(payload.begin(), payload.end())});
  }
  switch (header.cmd) {
    case CommandCodeStartAV: {
      c.send(CommandCodeStartAVAnswer);
      c.send(CommandCodeP2PReady);
      const auto frames = device.stream();
      // The device's arrival on the relay carries its first key frame.
      if (!frames.empty()) c.send(CommandCodeDeviceConnected, frames.front().payload);
      for (const auto& frame : frames) c.send(frame.cmd, frame.payload);
      break;
    }
    case CommandCodeStopAV:
    case CommandCodeAccAudioData:
      break;
    default:
      for (const auto& reply : device.handle(header.cmd, payload)) c.send(reply.cmd, reply.payload);
  }
}

std::shared_ptr<CommandConnection> RelayServer::sessionFor(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(uid);
  return it == sessions_.end() ? nullptr : it->second.lock();
}

bool RelayServer::sendMessage(const std::string& uid, int cmd, std::vector<uint8_t> payload) {
  auto session = sessionFor(uid);
  if (!session) return false;
  session->send(cmd, payload);
  return true;
}

bool RelayServer::sendRaw(const std::string& uid, std::vector<uint8_t> bytes) {
  auto session = sessionFor(uid);
  if (!session) return false;
  session->sendRaw(std::move(bytes));
  return true;
}

bool RelayServer::endSession(const std::string& uid, int code) { return sendMessage(uid, code); }

bool RelayServer::drop(const std::string& uid) {
  auto session = sessionFor(uid);
  if (!session) return false;
  session->close();
  return true;
}

std::vector<DeviceMessage> RelayServer::received(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = received_.find(uid);
  return it == received_.end() ? std::vector<DeviceMessage>{} : it->second;
}

int RelayServer::registrations(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = registrations_.find(uid);
  return it == registrations_.end() ? 0 : it->second;
}

}  // namespace devsim

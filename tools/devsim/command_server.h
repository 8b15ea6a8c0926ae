#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace devlink {
struct Command;
}

namespace devsim {

class AcceptLoop;
class CommandConnection;

// What one connection's messages go to, on the server thread.
using CommandHandler =
    std::function<void(CommandConnection&, const devlink::Command&, std::span<const uint8_t>)>;

// A TCP server whose connections carry device messages, on its own thread. What a connection's
// messages mean is the subclass's business. Its sockets stay in command_server.cpp, so that
// the servers' users compile no Asio.
class CommandServer {
 public:
  virtual ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  // Binds and serves; port 0 takes a free one. Returns the port.
  uint16_t start(const std::string& host, uint16_t port);
  // Subclasses call it first thing in their destructor.
  void stop();
  uint16_t port() const { return port_; }
  // Connections open right now.
  int openConnections() const;

 protected:
  CommandServer();
  // The handler of one accepted connection's messages, on the server thread.
  virtual CommandHandler handlerFor(CommandConnection& connection) = 0;
  // A connection is gone, for whatever reason; on the server thread.
  virtual void closed(CommandConnection&) {}

 private:
  std::unique_ptr<AcceptLoop> loop_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  int openConnections_ = 0;
};

}  // namespace devsim

#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "command_connection.h"

namespace devsim {

// A TCP server whose connections carry device messages, on its own thread. What a connection's
// messages mean is the subclass's business.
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
  CommandServer() = default;
  // The handler of one accepted connection's messages, on the server thread.
  virtual CommandConnection::MessageHandler handlerFor(CommandConnection& connection) = 0;

 private:
  void accept();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::thread thread_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  int openConnections_ = 0;
};

}  // namespace devsim

#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace devsim {

// A listening socket with a network thread of its own: each connection is handed over on that
// thread, where the server's sessions then run. stop() closes the socket on that thread, then
// ends it.
class AcceptLoop {
 public:
  using OnSocket = std::function<void(boost::asio::ip::tcp::socket)>;

  AcceptLoop() = default;
  ~AcceptLoop();
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;

  // Listens on host:port (0 picks a free port) and returns the port.
  uint16_t start(const std::string& host, uint16_t port, OnSocket onSocket);
  void stop();
  bool isRunning() const { return thread_.joinable(); }
  boost::asio::io_context& io() { return io_; }

 private:
  void accept();

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  OnSocket onSocket_;
  std::thread thread_;
};

}  // namespace devsim

#include "command_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <thread>

#include "command_connection.h"
#include "listen_on.h"

namespace devsim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxAppPayload = 100000;

}  // namespace

struct CommandServer::Network {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
};

CommandServer::CommandServer() : network_(std::make_unique<Network>()) {}

CommandServer::~CommandServer() { stop(); }

uint16_t CommandServer::start(const std::string& host, uint16_t port) {
  port_ = listenOn(network_->acceptor, host, port);
  accept();
  network_->thread = std::thread([this] { network_->io.run(); });
  return port_;
}

void CommandServer::stop() {
  if (!network_->thread.joinable()) return;
  asio::post(network_->io, [this] {
    boost::system::error_code ignored;
    network_->acceptor.close(ignored);
  });
  network_->io.stop();
  network_->thread.join();
}

int CommandServer::openConnections() const {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

void CommandServer::accept() {
  network_->acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;
    auto connection = std::make_shared<CommandConnection>(std::move(socket), kMaxAppPayload);
    auto handler = handlerFor(*connection);
    {
      std::lock_guard lock(mutex_);
      ++openConnections_;
    }
    connection->start(std::move(handler), [this, weak = std::weak_ptr(connection)] {
      if (auto c = weak.lock()) closed(*c);
      std::lock_guard lock(mutex_);
      --openConnections_;
    });
    accept();
  });
}

}  // namespace devsim

#include "command_server.h"

#include <boost/asio/post.hpp>

#include "listen_on.h"

namespace devsim {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxAppPayload = 100000;

}  // namespace

CommandServer::~CommandServer() { stop(); }

uint16_t CommandServer::start(const std::string& host, uint16_t port) {
  port_ = listenOn(acceptor_, host, port);
  accept();
  thread_ = std::thread([this] { io_.run(); });
  return port_;
}

void CommandServer::stop() {
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  });
  io_.stop();
  thread_.join();
}

int CommandServer::openConnections() const {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

void CommandServer::accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;
    auto connection = std::make_shared<CommandConnection>(std::move(socket), kMaxAppPayload);
    auto handler = handlerFor(*connection);
    {
      std::lock_guard lock(mutex_);
      ++openConnections_;
    }
    connection->start(std::move(handler), [this] {
      std::lock_guard lock(mutex_);
      --openConnections_;
    });
    accept();
  });
}

}  // namespace devsim

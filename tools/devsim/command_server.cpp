/*
 * Turns each accepted socket into a CommandConnection fed by the subclass's handler, and counts it
 * until it closes. The count goes up before the connection starts, so its closing cannot be
 * counted first.
 */
#include "command_server.h"

#include "accept_loop.h"
#include "command_connection.h"

namespace devsim {

using tcp = boost::asio::ip::tcp;

namespace {

constexpr std::size_t kMaxAppPayload = 100000;

}  // namespace

CommandServer::CommandServer() : loop_(std::make_unique<AcceptLoop>()) {}

CommandServer::~CommandServer() { stop(); }

uint16_t CommandServer::start(const std::string& host, uint16_t port) {
  port_ = loop_->start(host, port, [this](tcp::socket socket) {
    auto connection = std::make_shared<CommandConnection>(std::move(socket), kMaxAppPayload);
    auto handler = handlerFor(*connection);
    {
      std::lock_guard lock(mutex_);
      ++openConnections_;
    }
    // The connection stores this callback, so a shared pointer in it would be a cycle that keeps
    // the connection alive.
    connection->start(std::move(handler), [this, weak = std::weak_ptr(connection)] {
      if (auto c = weak.lock()) closed(*c);
      std::lock_guard lock(mutex_);
      --openConnections_;
    });
  });
  return port_;
}

void CommandServer::stop() { loop_->stop(); }

int CommandServer::openConnections() const {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

}  // namespace devsim

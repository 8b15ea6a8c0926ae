/*
 * Runs an accept chain on one network thread: each accepted socket goes to the callback, and only
 * then is the next accept queued. stop ends the loop and waits for the thread, or does nothing
 * when none is running.
 */
#include "accept_loop.h"

#include <boost/asio/post.hpp>

namespace devsim {

AcceptLoop::~AcceptLoop() { stop(); }

uint16_t AcceptLoop::start(const std::string& host, uint16_t port, OnSocket onSocket) {
  onSocket_ = std::move(onSocket);
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(host), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  // Queued before the thread starts, since run() returns at once when it has no work.
  accept();
  thread_ = std::thread([this] { io_.run(); });
  return acceptor_.local_endpoint().port();
}

void AcceptLoop::stop() {
  if (!thread_.joinable()) return;
  boost::asio::post(io_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  });
  io_.stop();
  thread_.join();
}

void AcceptLoop::accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
    // An error ends the chain: no further accept is queued.
    if (ec) return;
    onSocket_(std::move(socket));
    accept();
  });
}

}  // namespace devsim

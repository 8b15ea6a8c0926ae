#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/command_reader.h"
#include "link/relay_session.h"

namespace devlink {

// The relay session on a Boost.Asio socket and io_context of its own.
class TcpRelaySession final : public RelaySession,
                              public std::enable_shared_from_this<TcpRelaySession> {
 public:
  TcpRelaySession(platform::Endpoint server, std::string uid, std::string token,
                  AccessDataCallback callback);
  ~TcpRelaySession() override;

  void run() override;
  void stop() override;
  void abandon() override;
  SendResult send(int cmd, std::span<const uint8_t> payload) override;

 private:
  // The handlers of the worker, in the order a session runs through them.
  void resolve();
  void connect(const boost::asio::ip::tcp::resolver::results_type& addresses);
  void handle_connect(const boost::system::error_code& ec);
  void handle_write_reg(const boost::system::error_code& ec);
  void handle_read_reg_header(const boost::system::error_code& ec);
  void readHeader();
  void handle_read_header(const boost::system::error_code& ec);
  void handle_read_body(const boost::system::error_code& ec);
  void deliverMessage();
  void deliver(const LinkEvent& event);
  void do_write(std::vector<uint8_t> message);
  void writeFront();
  void handle_write(const boost::system::error_code& ec);
  void stopOnWorker();
  // Closes everything and, unless one was made already, makes the terminal report.
  void finish(int event);
  void do_close();

  const platform::Endpoint server_;
  const std::string token_;
  AccessDataCallback callback_;
  boost::asio::io_context context_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::ip::tcp::socket socket_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> abandoned_{false};
  bool reported_ = false;  // worker only: the terminal report has been made
  std::array<uint8_t, 8> replyHeader_{};
  CommandReader reader_{kMaxBody};
  std::deque<std::vector<uint8_t>> writes_;  // worker only; the front one is on the wire
  bool closeWhenWritten_ = false;            // worker only: a stop waits for the writes
};

}  // namespace devlink

#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/command_reader.h"
#include "link/link_event.h"
#include "platform/config.h"

namespace devlink {

// One registered TCP session with the relay server for one device. Each session has its own
// event loop, socket and callback, and ends with exactly one terminal report: -2 (never
// connected), -5 (registration refused), -4 (lost or stopped after connecting), or the
// server's 23 or 27 message. Handlers keep the session alive while they are queued.
class RelaySession : public std::enable_shared_from_this<RelaySession> {
 public:
  static constexpr std::size_t kMaxPayload = 992;    // what one outgoing message may carry
  static constexpr std::size_t kMaxBody = 100000;    // the largest incoming payload
  static constexpr std::size_t kMaxCredential = 99;  // uid and token, in bytes

  enum class Phase { Resolving, Connecting, Registering, Open, Closed };
  enum SendResult { Queued = 0, NotRegistered = -1, Refused = -2 };

  // Throws CommandError for a uid or token that is not a valid credential.
  static std::shared_ptr<RelaySession> create(platform::Endpoint server, std::string uid,
                                              std::string token, AccessDataCallback callback);
  ~RelaySession();
  RelaySession(const RelaySession&) = delete;
  RelaySession& operator=(const RelaySession&) = delete;

  // Runs the whole session on the calling thread (the worker) and returns once it has ended.
  void run();
  // Ends the session in whatever phase it is; its terminal report follows on the worker.
  void stop();
  // Ends the session without any further report (the opener is going away).
  void abandon();
  // Queues one message; the order of sends is the order on the wire. Any thread.
  SendResult send(int cmd, std::span<const uint8_t> payload = {});

  Phase phase() const { return phase_.load(); }
  bool finished() const { return finished_.load(); }
  uint64_t id() const { return id_; }
  const std::string& uid() const { return uid_; }
  // At most 99 bytes, none of them zero.
  static bool validCredential(const std::string& text);
  // The registration as sent: {"UID":"…","token":"…"}, both escaped, with the exact text length.
  static std::vector<uint8_t> registration(const std::string& uid, const std::string& token);

 private:
  RelaySession(platform::Endpoint server, std::string uid, std::string token,
               AccessDataCallback callback);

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

  const uint64_t id_;
  const platform::Endpoint server_;
  const std::string uid_;
  const std::string token_;
  AccessDataCallback callback_;
  boost::asio::io_context context_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::ip::tcp::socket socket_;
  std::atomic<Phase> phase_{Phase::Resolving};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> abandoned_{false};
  bool reported_ = false;  // worker only: the terminal report has been made
  std::array<uint8_t, 8> replyHeader_{};
  CommandReader reader_{kMaxBody};
  std::deque<std::vector<uint8_t>> writes_;  // worker only; the front one is on the wire
  bool closeWhenWritten_ = false;            // worker only: a stop waits for the writes
};

}  // namespace devlink

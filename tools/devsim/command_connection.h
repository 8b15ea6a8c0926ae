#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "command_server.h"
#include "link/command_reader.h"

namespace devsim {

// The peer end of a TCP link that carries device messages (the relay's side of an app's
// session, a LAN device's side of the app's link). Every operation may be called from any
// thread; the work runs on the socket's io_context.
class CommandConnection : public std::enable_shared_from_this<CommandConnection> {
 public:
  using MessageHandler = CommandHandler;

  CommandConnection(boost::asio::ip::tcp::socket socket, std::size_t maxPayload);

  // Starts reading; `onClosed` runs once, when the link is gone for whatever reason.
  void start(MessageHandler onMessage, std::function<void()> onClosed);
  void send(int cmd, std::span<const uint8_t> payload = {});
  // Bytes exactly as given, for malformed messages.
  void sendRaw(std::vector<uint8_t> bytes);
  // Closes once everything queued so far has been written.
  void closeAfterWrites();
  // Closes at once.
  void close();
  bool open() const { return open_.load(); }

 private:
  void post(std::function<void(CommandConnection&)> work);
  void readNext();
  void writeFront();
  void closeNow();

  boost::asio::ip::tcp::socket socket_;
  devlink::CommandReader reader_;
  MessageHandler onMessage_;
  std::function<void()> onClosed_;
  std::deque<std::vector<uint8_t>> writes_;
  bool closeWhenWritten_ = false;
  std::atomic<bool> open_{true};
};

}  // namespace devsim

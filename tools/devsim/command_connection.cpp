/*
 * Runs one TCP link of device messages, with the reader cutting incoming bytes into messages for
 * the handler and a queue holding outgoing buffers. Sends and closes are posted to the socket's
 * executor, so the queue and the close flag are touched only there. One read and one write at most
 * are outstanding, and each completion starts the next. Pending work holds a shared pointer to the
 * connection, so it must be owned by a shared_ptr before start is called.
 */
#include "command_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace devsim {

namespace asio = boost::asio;

CommandConnection::CommandConnection(asio::ip::tcp::socket socket, std::size_t maxPayload)
    : socket_(std::move(socket)), reader_(maxPayload) {
  boost::system::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

void CommandConnection::start(MessageHandler onMessage, std::function<void()> onClosed) {
  onMessage_ = std::move(onMessage);
  onClosed_ = std::move(onClosed);
  post([](CommandConnection& c) { c.readNext(); });
}

void CommandConnection::send(int cmd, std::span<const uint8_t> payload) {
  sendRaw(devlink::encodeMessage(static_cast<uint16_t>(cmd), payload));
}

void CommandConnection::sendRaw(std::vector<uint8_t> bytes) {
  post([bytes = std::move(bytes)](CommandConnection& c) mutable {
    if (!c.open_) return;
    // Only the push onto an empty queue starts a write. Otherwise one is under way and its
    // completion takes the next buffer, as overlapping async_write calls could mix their bytes.
    c.writes_.push_back(std::move(bytes));
    if (c.writes_.size() == 1) c.writeFront();
  });
}

void CommandConnection::closeAfterWrites() {
  post([](CommandConnection& c) {
    if (c.writes_.empty()) {
      c.closeNow();
    } else {
      c.closeWhenWritten_ = true;
    }
  });
}

void CommandConnection::close() {
  post([](CommandConnection& c) { c.closeNow(); });
}

void CommandConnection::post(std::function<void(CommandConnection&)> work) {
  asio::post(socket_.get_executor(),
             [self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void CommandConnection::readNext() {
  if (!open_) return;
  asio::async_read(socket_, asio::buffer(reader_.next().data(), reader_.next().size()),
                   [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                     if (ec) return self->closeNow();
                     switch (self->reader_.complete()) {
                       case devlink::CommandReader::Step::NeedMore:
                         break;
                       case devlink::CommandReader::Step::BadLength:
                         return self->closeNow();
                       case devlink::CommandReader::Step::Message:
                         self->onMessage_(*self, self->reader_.header(), self->reader_.payload());
                         break;
                     }
                     self->readNext();
                   });
}

void CommandConnection::writeFront() {
  // The buffer only points into the front vector, which therefore stays queued until completion;
  // push_back on a deque leaves it in place.
  asio::async_write(socket_, asio::buffer(writes_.front()),
                    [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                      if (ec) return self->closeNow();
                      self->writes_.pop_front();
                      if (!self->writes_.empty()) {
                        self->writeFront();
                      } else if (self->closeWhenWritten_) {
                        self->closeNow();
                      }
                    });
}

void CommandConnection::closeNow() {
  // Closing makes the outstanding read and write complete with an error and come back here; the
  // exchange lets only the first call through.
  if (!open_.exchange(false)) return;
  boost::system::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  if (onClosed_) onClosed_();
}

}  // namespace devsim

/*
 * Keeps one current TCP link to a LAN device, driven by an event loop that occupies socketQueue_.
 * Public calls swap or look up the current Link under the mutex; the Link's handlers then run on
 * the loop, with one read and at most one write in flight. CommandReader cuts the incoming bytes
 * into messages, and reports hop to revRead_, where the delegate is called. Read and write errors
 * and bad lengths end in close, which takes effect once per link.
 */
#include "link/local_connection_manager.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>
#include <deque>
#include <vector>

#include "link/command_reader.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "wire/command.h"

namespace devlink {

namespace asio = boost::asio;
using asio::ip::tcp;

// One connection. Handlers run on "socketQueue"; reports go to the manager's "revRead" queue
// unless the link was dropped, so a replaced link never speaks again.
class LocalConnectionManager::Link : public std::enable_shared_from_this<Link> {
 public:
  Link(asio::io_context& context, LocalConnectionManager& owner)
      : socket_(context), owner_(owner) {}

  void connect(const tcp::endpoint& device) {
    // Holding self keeps the link and its socket alive until the handler has run, even if the
    // manager has moved on to another link. The other asynchronous steps do the same.
    socket_.async_connect(device, [self = shared_from_this()](boost::system::error_code ec) {
      if (self->dropped_) return;
      if (ec) {
        DLOG("lan connect failed: %s", ec.message().c_str());
        self->close(true);
        return;
      }
      boost::system::error_code ignored;
      self->socket_.set_option(tcp::no_delay(true), ignored);
      // Set before the report, so a delegate that writes from didConnectToDevice is not turned
      // away as NotConnected.
      self->connected_ = true;
      self->readNext();
      self->report([](LocalConnectionManagerDelegate& d) { d.didConnectToDevice(); });
    });
  }

  void write(std::vector<uint8_t> message) {
    // Posting confines writes_ to the loop's single thread, so the queue needs no lock.
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), m = std::move(message)]() mutable {
                 if (self->dropped_ || !self->connected_) return;
                 self->writes_.push_back(std::move(m));
                 // A size of 1 means nothing was in flight. With two quick messages the first
                 // starts a write, the second makes the size 2 and waits, and the first one's
                 // completion pops it and starts the second.
                 if (self->writes_.size() == 1) self->writeFront();
               });
  }

  // Ends the link; `notify` tells the delegate, a dropped link ends silently.
  void end(bool notify) {
    // Set at once rather than in the posted close, so reports already waiting on revRead_ are
    // silenced too.
    if (!notify) dropped_ = true;
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), notify] { self->close(notify); });
  }

  // connected_ is not reset when the link ends, so closed_ has to be tested as well.
  bool connected() const { return connected_ && !closed_; }

 private:
  void readNext() {
    // Completes only when the whole span that reader_ asked for is filled, or on an error.
    asio::async_read(socket_, asio::buffer(reader_.next().data(), reader_.next().size()),
                     [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                       if (self->closed_) return;
                       if (ec) return self->close(true);
                       self->onRead();
                     });
  }

  void onRead() {
    switch (reader_.complete()) {
      case CommandReader::Step::BadLength:
        DLOG("lan message %d with bad length %d", reader_.header().cmd, reader_.header().len);
        // After a bad length the start of the next message is unknown, so the link cannot go on.
        return close(true);
      case CommandReader::Step::NeedMore:
        DLOG("lan message %d, len %d", reader_.header().cmd, reader_.header().len);
        break;
      case CommandReader::Step::Message: {
        const int cmd = reader_.header().cmd;
        const auto p = reader_.payload();
        // Messages without payload carry nothing for the delegate on this link.
        if (!p.empty()) {
          // The bytes are copied because the delegate runs on another queue while readNext is
          // already using reader_ again.
          report([cmd, bytes = std::vector<uint8_t>(p.begin(), p.end())](
                     LocalConnectionManagerDelegate& d) {
            d.didRevData(bytes.data(), static_cast<int>(bytes.size()), cmd);
          });
        }
        break;
      }
    }
    readNext();
  }

  void writeFront() {
    // The buffer only points at the front message, so that message must stay in writes_ until the
    // handler pops it. Appending to a deque does not move its existing elements.
    asio::async_write(socket_, asio::buffer(writes_.front()),
                      [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                        if (self->closed_) return;
                        if (ec) return self->close(true);
                        DLOG("lan write of %zu bytes done", n);
                        self->writes_.pop_front();
                        if (!self->writes_.empty()) self->writeFront();
                      });
  }

  // closed_ is set before the socket closes: pending operations then finish with an error, find
  // the flag and do not report a second disconnect.
  void close(bool notify) {
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ignored;
    socket_.close(ignored);
    if (notify && !dropped_) {
      report([](LocalConnectionManagerDelegate& d) { d.didDisconnectToDevice(); });
    }
  }

  template <class F>
  void report(F&& call) {
    owner_.revRead_.async([self = shared_from_this(), call = std::forward<F>(call)] {
      if (self->dropped_) return;
      // The delegate is looked up at delivery, and as a copy, so mutex_ is not held during the
      // call and the delegate may call back into the manager.
      self->owner_.delegate().call(call);
    });
  }

  tcp::socket socket_;
  LocalConnectionManager& owner_;
  CommandReader reader_{kMaxPayload};
  std::deque<std::vector<uint8_t>> writes_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> dropped_{false};
};

struct LocalConnectionManager::Io {
  asio::io_context context;
  // Keeps run() from returning while no socket operation is pending, as before the first connect.
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
};

LocalConnectionManager& LocalConnectionManager::shareManager() {
  static LocalConnectionManager manager;
  return manager;
}

// run() holds socketQueue_ until the destructor stops the context, so other tasks put on that
// queue would not start.
LocalConnectionManager::LocalConnectionManager() : io_(std::make_unique<Io>()) {
  socketQueue_.async([this] { io_->context.run(); });
}

// Releasing the guard alone would not end run() while a read is pending; stop() does, and the
// queue can then be joined.
LocalConnectionManager::~LocalConnectionManager() {
  if (auto link = current()) link->end(false);
  io_->guard.reset();
  io_->context.stop();
}

int LocalConnectionManager::connectToDeviceWithDesIP(const std::string& ip) {
  boost::system::error_code ec;
  // Only parses the text, with no name lookup. Both failure returns come before link_ is replaced,
  // so a failed call leaves the current link working.
  const auto address = asio::ip::make_address_v4(ip, ec);
  if (ec) {
    DLOG("lan connect to %s not started: %s", ip.c_str(), ec.message().c_str());
    return -1;
  }
  std::shared_ptr<Link> link;
  try {
    link = std::make_shared<Link>(io_->context, *this);
  } catch (const boost::system::system_error& e) {
    // The first socket makes the event loop's poller, which needs descriptors of its own.
    DLOG("lan connect to %s not started: %s", ip.c_str(), e.what());
    return -1;
  }
  {
    std::lock_guard lock(mutex_);
    // Cheap enough to do under the lock: end only sets a flag and posts the close.
    if (link_) link_->end(false);
    link_ = link;
  }
  link->connect({address, platform::Config::get().lanPort});
  return 0;
}

void LocalConnectionManager::disconnectToDevice() {
  if (auto link = current()) link->end(true);
}

int LocalConnectionManager::writeWithCmd(int cmd, std::span<const uint8_t> data) {
  DLOG("-------发送指令：%d", cmd);
  // Checked before the link, so an oversized message is Refused even when nothing is connected;
  // 100,000 bytes pass and 100,001 do not.
  if (cmd < 0 || cmd > 0xFFFF || data.size() > kMaxPayload) return Refused;
  auto link = current();
  if (!link || !link->connected()) return NotConnected;
  link->write(encodeMessage(static_cast<uint16_t>(cmd), data));
  // Means handed to the link, not sent: if the link is dropped before the posted step runs, the
  // message is discarded.
  return Queued;
}

bool LocalConnectionManager::isConnected() const {
  auto link = current();
  return link && link->connected();
}

void LocalConnectionManager::setDelegate(std::weak_ptr<LocalConnectionManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_.set(std::move(delegate));
}

platform::WeakDelegate<LocalConnectionManagerDelegate> LocalConnectionManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

// The returned pointer keeps the link usable after the lock is released, even if a new connect
// replaces it.
std::shared_ptr<LocalConnectionManager::Link> LocalConnectionManager::current() const {
  std::lock_guard lock(mutex_);
  return link_;
}

}  // namespace devlink

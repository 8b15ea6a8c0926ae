/*
 * Carries one relay session over Boost.Asio, from name lookup through connect and registration to
 * the message loop. The thread that calls run executes the handlers, and each one starts the next
 * step, so the queue, reader and socket are worked on by that thread alone. Calls from other
 * threads set flags and post their work to it. Endings pass through do_close, whose Closed phase
 * makes late handlers return, while reported_ keeps the terminal report to one.
 */
#include "link/tcp_relay_session.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "platform/dlog.h"

namespace devlink {

namespace asio = boost::asio;
using asio::ip::tcp;

std::shared_ptr<RelaySession> RelaySession::create(platform::Endpoint server, std::string uid,
                                                   std::string token, AccessDataCallback callback) {
  if (!validCredential(uid) || !validCredential(token)) {
    throw CommandError("uid or token longer than 99 bytes or holding a zero byte");
  }
  return std::make_shared<TcpRelaySession>(std::move(server), std::move(uid), std::move(token),
                                           std::move(callback));
}

TcpRelaySession::TcpRelaySession(platform::Endpoint server, std::string uid, std::string token,
                                 AccessDataCallback callback)
    : RelaySession(std::move(uid)),
      server_(std::move(server)),
      token_(std::move(token)),
      callback_(std::move(callback)),
      resolver_(context_),
      socket_(context_) {}

TcpRelaySession::~TcpRelaySession() = default;

void TcpRelaySession::run() {
  // Queued before context_.run(), which would return at once if it had no work.
  resolve();
  for (;;) {
    try {
      context_.run();
      break;
    } catch (const std::exception& e) {
      DLOG("Exception: %s (relay session %llu)", e.what(), static_cast<unsigned long long>(id_));
      // An exception leaves context_.run() with handlers still pending. The session is closed
      // here, and the loop enters run() again so that the cancelled handlers can finish.
      finish(RelayEventConnectFailed);
    }
  }
  // Set after the last handler has returned, so no callback follows once finished() is true.
  finished_ = true;
}

void TcpRelaySession::stop() {
  // Takes effect at once: send answers NotRegistered from here on, even before the worker reaches
  // the posted handler.
  stopping_ = true;
  // A weak pointer, because a handler left in the session's own context_ with a shared one would
  // keep the session alive for ever.
  asio::post(context_, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->stopOnWorker();
  });
}

void TcpRelaySession::abandon() {
  abandoned_ = true;
  stopping_ = true;
  asio::post(context_, [weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      // Marking the report as made keeps a later finish silent; abandoned_ already blocks
      // callbacks before this handler runs.
      self->reported_ = true;
      self->do_close();
    }
  });
}

RelaySession::SendResult TcpRelaySession::send(int cmd, std::span<const uint8_t> payload) {
  std::vector<uint8_t> message;
  try {
    // Encoding comes first, so a message that cannot be encoded gives Refused in whatever phase
    // the session is.
    message = encodeDeviceCommand(cmd, payload, kMaxPayload);
  } catch (const CommandError& e) {
    DLOG("relay send refused: %s", e.what());
    return Refused;
  }
  if (stopping_ || phase_ != Phase::Open) return NotRegistered;
  // Queued means handed to the worker, not sent: do_write drops the message if the session has
  // left Open by then.
  asio::post(context_, [weak = weak_from_this(), message = std::move(message)]() mutable {
    if (auto self = weak.lock()) self->do_write(std::move(message));
  });
  return Queued;
}

void TcpRelaySession::resolve() {
  resolver_.async_resolve(server_.host, std::to_string(server_.port),
                          [self = shared_from_this()](const boost::system::error_code& ec,
                                                      const tcp::resolver::results_type& results) {
                            // Cancelling does not recall a handler that is already queued with
                            // success, so the phase is checked before the error code. The later
                            // handlers begin the same way.
                            if (self->phase_ == Phase::Closed) return;
                            if (ec) {
                              DLOG("Exception: resolve %s: %s", self->server_.host.c_str(),
                                   ec.message().c_str());
                              self->finish(RelayEventConnectFailed);
                              return;
                            }
                            self->connect(results);
                          });
}

void TcpRelaySession::connect(const tcp::resolver::results_type& addresses) {
  phase_ = Phase::Connecting;
  asio::async_connect(
      socket_, addresses,
      [self = shared_from_this()](const boost::system::error_code& ec, const tcp::endpoint&) {
        self->handle_connect(ec);
      });
}

void TcpRelaySession::handle_connect(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventConnectFailed);
    return;
  }
  phase_ = Phase::Registering;
  // Commands are small and wait for their reply: no coalescing delay.
  boost::system::error_code ignored;
  socket_.set_option(tcp::no_delay(true), ignored);
  // asio::buffer only points at the bytes, so the queue holds them until handle_write_reg pops
  // them. Nothing else enters the queue meanwhile, since do_write requires Open.
  writes_.push_back(registration(uid_, token_));
  asio::async_write(socket_, asio::buffer(writes_.front()),
                    [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                      self->handle_write_reg(ec);
                    });
}

void TcpRelaySession::handle_write_reg(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventIOError);
    return;
  }
  writes_.pop_front();
  // async_read completes only when the whole header has arrived or an error occurs, so the decode
  // sees no partial header.
  asio::async_read(socket_, asio::buffer(replyHeader_),
                   [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                     self->handle_read_reg_header(ec);
                   });
}

void TcpRelaySession::handle_read_reg_header(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventIOError);
    return;
  }
  const Command reply = Command::decode(replyHeader_);
  DLOG("relay registration reply %d, %d", reply.cmd, reply.len);
  // A reply with the right command but a body also counts as refused.
  if (reply.cmd != CommandCodeRegister || reply.len != 0) {
    finish(RelayEventRegisterRefused);
    return;
  }
  // Open is set before the callback hears of the registration, so a send made inside that callback
  // is accepted.
  phase_ = Phase::Open;
  readHeader();
  deliver(LinkEvent::state(RelayEventRegistered));
}

void TcpRelaySession::readHeader() {
  asio::async_read(socket_, asio::buffer(reader_.next().data(), reader_.next().size()),
                   [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                     self->handle_read_header(ec);
                   });
}

void TcpRelaySession::handle_read_header(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventIOError);
    return;
  }
  switch (reader_.complete()) {
    case CommandReader::Step::NeedMore:
      // The header announced a body; the reader now offers the space for it, and handle_read_body
      // completes the message.
      asio::async_read(socket_, asio::buffer(reader_.next().data(), reader_.next().size()),
                       [self = shared_from_this()](const boost::system::error_code& ec,
                                                   std::size_t) { self->handle_read_body(ec); });
      return;
    case CommandReader::Step::BadLength:
      DLOG("relay message %d with bad length %d", reader_.header().cmd, reader_.header().len);
      finish(RelayEventIOError);
      return;
    case CommandReader::Step::Message:  // no body
      deliverMessage();
      return;
  }
}

void TcpRelaySession::handle_read_body(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventIOError);
    return;
  }
  reader_.complete();
  deliverMessage();
}

void TcpRelaySession::deliverMessage() {
  const int cmd = reader_.header().cmd;
  // The next header read starts only after the callback returns, so messages arrive one at a time
  // and reader_ is not refilled meanwhile.
  deliver(LinkEvent::received(cmd, reader_.payload()));
  if (phase_ == Phase::Closed) return;
  if (cmd == CommandCodeSessionEnded || cmd == CommandCodeSessionReset) {
    // The server's end of the session is its terminal report.
    reported_ = true;
    do_close();
    return;
  }
  readHeader();
}

void TcpRelaySession::deliver(const LinkEvent& event) {
  if (callback_ && !abandoned_) callback_(event);
}

void TcpRelaySession::do_write(std::vector<uint8_t> message) {
  if (phase_ != Phase::Open) return;
  writes_.push_back(std::move(message));
  // Only one async_write may run on the socket at a time, or messages could interleave. Size 1
  // means the queue was idle; with three quick sends the second and third wait, and handle_write
  // starts them in turn.
  if (writes_.size() == 1) writeFront();
}

void TcpRelaySession::writeFront() {
  asio::async_write(socket_, asio::buffer(writes_.front()),
                    [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                      self->handle_write(ec);
                    });
}

void TcpRelaySession::handle_write(const boost::system::error_code& ec) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    finish(RelayEventIOError);
    return;
  }
  // Popped only now, because the finished write was still reading from the front element.
  writes_.pop_front();
  if (!writes_.empty()) {
    writeFront();
  } else if (closeWhenWritten_) {
    // The queue is now empty, so this second call gets past the waiting branch and finishes the
    // session.
    stopOnWorker();
  }
}

void TcpRelaySession::stopOnWorker() {
  const Phase phase = phase_;
  if (phase == Phase::Closed) return;
  // What was sent before the stop (the live view's last commands) still goes out first.
  if (phase == Phase::Open && !writes_.empty()) {
    // The queue does drain, because stopping_ already turns new sends away; handle_write comes
    // back here after the last one.
    closeWhenWritten_ = true;
    return;
  }
  finish(phase == Phase::Resolving || phase == Phase::Connecting ? RelayEventConnectFailed
                                                                 : RelayEventIOError);
}

void TcpRelaySession::finish(int event) {
  // Closing comes before the report, so the callback already sees phase Closed.
  do_close();
  if (reported_) return;
  reported_ = true;
  deliver(LinkEvent::state(event));
}

void TcpRelaySession::do_close() {
  // Set first, so that handlers woken by the cancel and close below return without reporting. With
  // no new work started, context_.run() then ends.
  phase_ = Phase::Closed;
  resolver_.cancel();
  boost::system::error_code ignored;
  socket_.close(ignored);
}

}  // namespace devlink

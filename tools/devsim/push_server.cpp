/*
 * Runs a push service over TLS WebSockets. A push waits in a pending list until a client that has
 * named its token acknowledges or refuses it, or until it expires, and it is sent at most once per
 * connection unless doubling is on, so a reconnecting client gets it again. Sockets and session
 * queues belong to the network thread; state shared with callers is guarded by the mutex, and
 * callers reach the sessions by posting to the loop. Further switches delay, double, stall or cut
 * the traffic.
 */
#include "push_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <future>
#include <thread>

#include "forgiving_socket.h"
#include "tls_listener.h"

namespace devsim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Holds weak references, so a session lives as long as its pending handlers hold it, not as long
// as it is listed here.
class PushServer::Network : public TlsListener {
 public:
  using TlsListener::TlsListener;

  std::vector<std::weak_ptr<Session>> sessions;  // network thread only
  uint64_t sessionSerial = 0;                    // network thread only
};

class PushServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(PushServer& server, tcp::socket socket, uint64_t serial)
      : serial(serial), server_(server), ws_(std::move(socket), server.network_->tls) {
    // Each push is one frame: a client that bounds its frames refuses one by its header alone.
    ws_.auto_fragment(false);
    // The client reads in order and acknowledges each push it takes, so a push it closes on as
    // too big is the first this connection sent that it has not acknowledged. Heard as the
    // closing frame arrives: the read ends only after the closing handshake, which may wait
    // behind the rest of that push, and by then the client may have connected again.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      // The callback captures a plain this because the stream it is stored in belongs to the
      // session; a shared_ptr would keep the session alive through itself. If p1, p2 and p3 were
      // written and p1 acknowledged, a too_big close refuses p2, the front of the queue.
      if (kind == websocket::frame_type::close &&
          ws_.reason().code == websocket::close_code::too_big && !unanswered_.empty())
        server_.refusedPush(unanswered_.front());
    });
  }

  const uint64_t serial;  // never reused, unlike the address

  void start() {
    // Each handler carries a shared_ptr to the session, which keeps it alive between steps. When
    // the handshake or the accept fails, no new step starts and that reference goes away.
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                     [self = shared_from_this()](beast::error_code ec) {
                                       if (ec) return;
                                       self->ws_.async_accept([self](beast::error_code ec) {
                                         if (!ec) self->read();
                                       });
                                     });
  }

  // `id` names the push the frame carries, if it carries one.
  void write(std::string frame, const std::string& id = {}) {
    if (!id.empty()) unanswered_.push_back(id);
    outbox_.push_back(std::move(frame));
    // Just one async_write may run at a time. A size of 1 means the queue was empty and nothing is
    // being written; otherwise the running write's handler picks this frame up.
    if (outbox_.size() == 1) writeNext();
  }

  void drop() {
    beast::error_code ignored;
    // Closes the TCP socket with no WebSocket or TLS farewell. A read in progress then fails, and
    // its handler reports the session as closed.
    beast::get_lowest_layer(ws_).close(ignored);
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->server_.closed(self.get());
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer, so without this the next message would begin with the
      // text of this one.
      self->buffer_.consume(self->buffer_.size());
      self->handle(text);
      self->read();
    });
  }

  void handle(const std::string& text) {
    // Text that is not a JSON object becomes an empty object and matches no branch below.
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    if (frame.value("ack").isString()) {
      const std::string id = frame.value("ack").toString().toStdString();
      if (auto it = std::find(unanswered_.begin(), unanswered_.end(), id); it != unanswered_.end())
        unanswered_.erase(it);
      server_.acked(id);
    } else if (frame.contains("echo")) {
      // An echo goes back unchanged and without an id, so it does not enter the queue used to work
      // out which push was refused.
      write(text);
    } else if (frame.contains("voip") || frame.contains("remote")) {
      server_.named(shared_from_this(), frame.value("voip").toString().toStdString(),
                    frame.value("remote").toString().toStdString());
    }
  }

  void writeNext() {
    ws_.text(true);
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                      if (ec) return;
                      // The frame is removed only now because the write was reading from it. After
                      // an error it stays, so the size does not return to 1 and later frames are
                      // queued but not written.
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->writeNext();
                    });
  }

  PushServer& server_;
  // The client's refusal is its closing frame, which a reset may follow.
  // A refusing client may reset the connection right after its closing frame.
  websocket::stream<asio::ssl::stream<ForgivingSocket>> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::deque<std::string> unanswered_;  // ids of the pushes sent, not acknowledged yet
};

PushServer::PushServer(std::string certPem, std::string keyPem)
    : network_(std::make_unique<Network>(certPem, keyPem)) {}

PushServer::~PushServer() { stop(); }

uint16_t PushServer::start(const std::string& host, uint16_t port) {
  port_ = network_->loop.start(host, port, [this](tcp::socket socket) {
    auto session = std::make_shared<Session>(*this, std::move(socket), ++network_->sessionSerial);
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    // Forgets sessions that have ended, so the list does not grow with each reconnect.
    std::erase_if(network_->sessions, [](const auto& weak) { return weak.expired(); });
    network_->sessions.push_back(session);
    session->start();
  });
  return port_;
}

void PushServer::stop() {
  if (!network_->loop.isRunning()) return;
  // A stalled network thread is blocked inside a handler and must be let go before the loop can
  // finish.
  release();
  network_->loop.stop();
}

// Returns the id at once, whether or not a client is connected. With no session for the token the
// push stays pending until named() flushes it.
std::string PushServer::deliver(const std::string& kind, const std::string& token,
                                const std::string& payloadJson) {
  Push push;
  {
    std::lock_guard lock(mutex_);
    push.id = "p" + std::to_string(nextId_++);
    push.kind = kind;
    push.token = token;
    const QJsonObject frame{
        {"id", QString::fromStdString(push.id)},
        {"kind", QString::fromStdString(kind)},
        {"payload", QJsonDocument::fromJson(QByteArray::fromStdString(payloadJson)).object()}};
    push.frame = QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString();
    push.expires =
        kind == "voip" ? now() + kVoipLifetime : std::chrono::steady_clock::time_point::max();
    pending_.push_back(push);
  }
  // The session is looked up on the network thread, when the handler runs. If a client named the
  // token in the meantime and was already sent the push, flush() finds its serial in sentOn and
  // sends nothing twice.
  asio::post(network_->loop.io(), [this, token] {
    std::shared_ptr<Session> session;
    {
      std::lock_guard lock(mutex_);
      if (auto it = byToken_.find(token); it != byToken_.end()) session = it->second.lock();
    }
    if (session) flush(session, token);
  });
  return push.id;
}

void PushServer::named(const std::shared_ptr<Session>& session, const std::string& voip,
                       const std::string& remote) {
  {
    std::lock_guard lock(mutex_);
    if (closeAtOnce_) {
      // Closing does not run the read handler inside this call, so closed() does not try to take
      // the mutex held here.
      session->drop();
      return;
    }
    for (const auto& token : {voip, remote}) {
      if (token.empty()) continue;
      // The latest session to name a token takes it over from an earlier one.
      byToken_[token] = session;
      tokens_.insert(token);
    }
  }
  // Done after the block above because flush() takes the mutex itself.
  for (const auto& token : {voip, remote})
    if (!token.empty()) flush(session, token);
}

void PushServer::flush(const std::shared_ptr<Session>& session, const std::string& token) {
  std::vector<Push> due;
  {
    std::lock_guard lock(mutex_);
    const auto at = now();
    // Expired pushes are removed here for every token, and nowhere else by time, so pending()
    // counts them until the next flush.
    std::erase_if(pending_, [&](const Push& p) { return p.expires < at; });
    for (auto& p : pending_) {
      if (p.token != token || p.sentOn == session->serial) continue;
      // Marks the push for this connection but leaves it pending. If connection 1 is lost before
      // the acknowledgement, connection 2 has another serial and the push goes out again.
      p.sentOn = session->serial;
      due.push_back(p);
    }
  }
  for (const auto& p : due) send(session, p);
}

void PushServer::send(const std::shared_ptr<Session>& session, const Push& push) {
  int delayMs = 0;
  int copies = 1;
  {
    std::lock_guard lock(mutex_);
    delayMs = delayMs_;
    copies = twice_ ? 2 : 1;
  }
  auto timer =
      std::make_shared<asio::steady_timer>(network_->loop.io(), std::chrono::milliseconds(delayMs));
  // The handler holds the timer, which would otherwise be destroyed and cancelled on return. It
  // holds the session weakly, so a delayed push does not prolong a closed connection and is simply
  // not written.
  timer->async_wait([timer, weak = std::weak_ptr<Session>(session), frame = push.frame,
                     id = push.id, copies](beast::error_code ec) {
    auto session = weak.lock();
    if (ec || !session) return;
    for (int i = 0; i < copies; ++i) session->write(frame, id);
  });
}

void PushServer::acked(const std::string& id) {
  std::lock_guard lock(mutex_);
  acks_.push_back(id);
  std::erase_if(pending_, [&](const Push& p) { return p.id == id; });
}

void PushServer::refusedPush(const std::string& id) {
  std::lock_guard lock(mutex_);
  refused_.push_back(id);
  std::erase_if(pending_, [&](const Push& p) { return p.id == id; });
}

void PushServer::closed(const Session* session) {
  std::lock_guard lock(mutex_);
  // Pushes stay pending for the next connection. If a newer session has already taken over a
  // token, its entry points there and survives the late close of the old one.
  std::erase_if(byToken_, [&](const auto& entry) {
    auto s = entry.second.lock();
    return !s || s.get() == session;
  });
}

std::set<std::string> PushServer::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

size_t PushServer::connectedClients() const {
  std::lock_guard lock(mutex_);
  // A session that named both a voip and a remote token has two entries but counts once; one that
  // has named none is not counted.
  std::set<const Session*> sessions;
  for (const auto& [token, weak] : byToken_)
    if (auto s = weak.lock()) sessions.insert(s.get());
  return sessions.size();
}

size_t PushServer::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::vector<std::string> PushServer::acks() const {
  std::lock_guard lock(mutex_);
  return acks_;
}

std::vector<std::string> PushServer::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

size_t PushServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void PushServer::dropConnections() {
  if (!network_->loop.isRunning()) return;
  std::promise<void> done;
  asio::post(network_->loop.io(), [this, &done] {
    for (auto& weak : network_->sessions)
      if (auto s = weak.lock()) {
        s->drop();
        // Called directly so that the tokens are gone when dropConnections() returns, without
        // waiting for the reads to fail.
        closed(s.get());
      }
    network_->sessions.clear();
    done.set_value();
  });
  // The wait keeps the promise, captured by reference, alive for the handler. Calling this on the
  // network thread would therefore block forever, and during a stall it blocks until release().
  done.get_future().wait();
}

void PushServer::stall() {
  if (!network_->loop.isRunning()) return;
  {
    std::lock_guard lock(mutex_);
    // Set before posting, so a release() that comes before the handler runs makes its wait return
    // at once.
    stalled_ = true;
  }
  asio::post(network_->loop.io(), [this] {
    std::unique_lock lock(mutex_);
    // Waiting gives up the mutex, so the other methods that lock it still work while the network
    // thread is held.
    released_.wait(lock, [this] { return !stalled_; });
  });
}

void PushServer::release() {
  {
    std::lock_guard lock(mutex_);
    stalled_ = false;
  }
  released_.notify_all();
}

// Callers hold the mutex, since advanceClock() changes the skew under it.
std::chrono::steady_clock::time_point PushServer::now() const {
  return std::chrono::steady_clock::now() + skew_;
}

void PushServer::advanceClock(std::chrono::milliseconds by) {
  std::lock_guard lock(mutex_);
  skew_ += by;
}

void PushServer::setDelay(int ms) {
  std::lock_guard lock(mutex_);
  // Read when send() starts a timer, so pushes already waiting on one keep their old delay.
  delayMs_ = ms;
}

void PushServer::setCloseAtOnce(bool close) {
  std::lock_guard lock(mutex_);
  // Checked when a client names its tokens, so connections that have already done so stay open.
  closeAtOnce_ = close;
}

void PushServer::setDeliverTwice(bool twice) {
  std::lock_guard lock(mutex_);
  twice_ = twice;
}

}  // namespace devsim

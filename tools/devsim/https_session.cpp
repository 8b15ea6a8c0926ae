// The network side of HttpsServer: TLS and HTTP/1.1 by Boost.Beast on the server's own thread.
// Kept out of https_server.h and https_server.cpp so that only this file compiles Beast.
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/impl/src.hpp>  // Asio's TLS compiled part: only this file uses it
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <memory>
#include <sstream>
#include <thread>

#include "https_server.h"
#include "tls_listener.h"

namespace devsim {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Defines the type the header only declares, which keeps TLS and Asio types out of that header.
// The TLS context and the accept loop come from the base class.
class HttpsServer::Network : public TlsListener {
 public:
  using TlsListener::TlsListener;
};

// One connection: handshake, then a cycle of reading a request and answering it. Each pending
// operation's callback holds a shared pointer, so the session goes away once nothing is pending.
// One operation follows another, which lets a single timer serve for delays, holds, drops and
// trickling.
class HttpsServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpsServer& server, tcp::socket socket)
      : server_(server),
        stream_(std::move(socket), server.network_->tls),
        timer_(server.network_->loop.io()) {}

  void start() {
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [self = shared_from_this()](boost::system::error_code ec) {
                              if (!ec) self->read();
                            });
  }

 private:
  void read() {
    request_ = {};
    http::async_read(stream_, buffer_, request_,
                     [self = shared_from_this()](boost::system::error_code ec, size_t) {
                       // The peer closing a kept-open connection also arrives as an error, so this
                       // is the ordinary end as well.
                       if (ec) return self->close();
                       self->handle();
                     });
  }

  void handle() {
    HttpRequest req;
    req.method = std::string(request_.method_string());
    req.target = std::string(request_.target());
    // Fills path and query for the handlers; dispatch() itself matches on the raw target.
    splitTarget(req);
    for (const auto& field : request_) {
      std::string name(field.name_string());
      // HttpRequest::header() looks names up in lower case. If a field is repeated, the last value
      // stays.
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      req.headers[name] = std::string(field.value());
    }
    req.body = request_.body();
    int delayMs = 0;
    bool held = false;
    // Letting go cancels the wait, on this thread; the answer then goes as after a delay.
    const HttpResponse answer = server_.dispatch(req, delayMs, held, [self = shared_from_this()] {
      // Posted, not called directly, because sendHeld() may run on another thread as soon as
      // dispatch() has parked this callback. The cancel then runs after handle() has returned,
      // when the wait it must end has been set up.
      asio::post(self->timer_.get_executor(), [self] { self->timer_.cancel(); });
    });
    if (answer.drop) {
      timer_.expires_after(std::chrono::milliseconds(delayMs));
      timer_.async_wait([self = shared_from_this()](boost::system::error_code) {
        boost::system::error_code ignored;
        // Closes the TCP socket beneath TLS without a TLS shutdown, so the client sees the
        // connection cut off.
        self->stream_.next_layer().close(ignored);
      });
      return;
    }

    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), request_.version());
    response->set(http::field::server, "devsim");
    response->set(http::field::content_type, answer.contentType);
    // Runs after the defaults, so a handler's own field replaces one of the same name.
    for (const auto& [name, value] : answer.headers) response->set(name, value);
    response->keep_alive(request_.keep_alive());
    response->body() = answer.body;
    // Derives Content-Length from the body and so follows its assignment.
    response->prepare_payload();

    if (held) {
      // Never expires by itself; only the cancel from sendHeld() ends the wait. The route's and
      // the answer's delays do not apply to a held answer.
      timer_.expires_at(asio::steady_timer::time_point::max());
    } else {
      // Both delays add up: 200 ms on the route and 300 ms in the answer make 500 ms.
      timer_.expires_after(std::chrono::milliseconds(delayMs + answer.delayMs));
    }
    if (answer.trickleMs > 0) {
      std::ostringstream bytes;
      // Serialises the header along with the body, so the status line trickles out too. At 100 ms
      // a byte, a 300-byte response takes about 30 seconds.
      bytes << *response;
      timer_.async_wait(
          [self = shared_from_this(), bytes = std::make_shared<std::string>(bytes.str()),
           ms = answer.trickleMs](boost::system::error_code) { self->trickle(bytes, 0, ms); });
      return;
    }
    // The error code is ignored on purpose: a released hold arrives here as a cancelled wait and
    // must still send.
    timer_.async_wait([self = shared_from_this(), response](boost::system::error_code) {
      http::async_write(self->stream_, *response,
                        [self, response](boost::system::error_code ec, size_t) {
                          if (ec || !response->keep_alive()) return self->close();
                          self->read();
                        });
    });
  }

  // One byte now, the next `ms` later, until all are out; then the connection closes.
  void trickle(std::shared_ptr<std::string> bytes, size_t sent, int ms) {
    if (sent == bytes->size()) return close();
    // The next byte waits for this write to finish, so writes on the stream never overlap. The
    // buffer only points into the string, which the callback keeps alive.
    asio::async_write(
        stream_, asio::buffer(bytes->data() + sent, 1),
        [self = shared_from_this(), bytes, sent, ms](boost::system::error_code ec, size_t) {
          if (ec) return self->close();
          self->timer_.expires_after(std::chrono::milliseconds(ms));
          self->timer_.async_wait([self, bytes, sent, ms](boost::system::error_code e) {
            if (!e) self->trickle(bytes, sent + 1, ms);
          });
        });
  }

  void close() {
    // Says goodbye at the TLS level first, then closes the socket whether or not that succeeded.
    stream_.async_shutdown([self = shared_from_this()](boost::system::error_code) {
      boost::system::error_code ignored;
      self->stream_.next_layer().close(ignored);
    });
  }

  HttpsServer& server_;
  asio::ssl::stream<tcp::socket> stream_;
  asio::steady_timer timer_;
  boost::beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

// Constructor and destructor are defined here because the unique_ptr needs the complete Network
// type for both.
HttpsServer::HttpsServer(std::string certPem, std::string keyPem)
    : network_(std::make_unique<Network>(certPem, keyPem)) {}

// Stops before the members go: network_ is declared first and so destroyed last, after the routes
// and the mutex that its sessions use.
HttpsServer::~HttpsServer() { stop(); }

uint16_t HttpsServer::start(const std::string& host, uint16_t port) {
  port_ = network_->loop.start(host, port, [this](tcp::socket socket) {
    std::make_shared<Session>(*this, std::move(socket))->start();
  });
  return port_;
}

void HttpsServer::stop() { network_->loop.stop(); }

}  // namespace devsim

/*
 * Serves a few fixed HTML pages over plain HTTP and can be switched to misbehave. Each accepted
 * connection gets a session that reads a request, logs its target, builds the answer for the
 * current mode and sends it through a timer, then reads again if the connection is to stay open. A
 * session lives as long as one of its pending operations holds a shared pointer to it. The mode
 * and the delay are atomics and the request log has a mutex, so a test can use them while the
 * server runs.
 */
#include "help_server.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>

namespace devsim {
namespace {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

// The text of every page keeps this far from the window's sides.
constexpr int kSideMargin = 16;

// The line height equals the block's height, which centres the one line of text vertically.
// Arguments go into the markup unescaped, so callers pass text that is already valid HTML.
std::string link(const std::string& href, int top, const std::string& text) {
  const std::string height = std::to_string(HelpServer::kLinkHeight);
  return "<a href=\"" + href +
         "\" style=\"display:block;position:absolute;left:0;right:0;top:" + std::to_string(top) +
         "px;height:" + height + "px;line-height:" + height + "px;padding:0 " +
         std::to_string(kSideMargin) +
         "px;background:#e8f4fb;color:#1296db;font-family:sans-serif;font-size:20px\">" + text +
         "</a>";
}

std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body style=\"margin:0;padding:0 " + std::to_string(kSideMargin) +
         "px\">" + body + "</body></html>";
}

std::string indexPage() {
  return page(
      HelpServer::kIndexTitle,
      link("/rcode/second.html", HelpServer::kSecondLinkTop, "Adding a device") +
          link(HelpServer::kOtherHostUrl, HelpServer::kOtherHostLinkTop, "The maker's shop") +
          link("file:///etc/hostname", HelpServer::kInsecureLinkTop, "A local file"));
}

}  // namespace

class HelpServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HelpServer& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

  void read() {
    // Starts from an empty message, so nothing of the previous request on this connection remains.
    request_ = {};
    http::async_read(socket_, buffer_, request_,
                     [self = shared_from_this()](boost::system::error_code ec, size_t) {
                       if (!ec) self->answer();
                     });
  }

 private:
  void answer() {
    const std::string path(request_.target());
    // Logged before the mode is looked at, so stalled and failed requests show up in requests()
    // too.
    server_.served(path);
    // Read once, so a setMode() during this call cannot mix two modes in one answer.
    const HelpMode mode = server_.mode_;
    if (mode == HelpMode::Stall) {
      read();  // keeps the connection open and silent
      return;
    }
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(request_.version());
    response->keep_alive(request_.keep_alive());
    response->set(http::field::content_type, "text/html; charset=utf-8");
    response->set(http::field::cache_control, "no-store");
    int delayMs = 0;
    if (mode == HelpMode::Error) {
      response->result(http::status::internal_server_error);
      response->body() = page("Server error", "<p>500</p>");
    } else if (path == "/rcode/index.html") {
      response->body() = indexPage();
    } else if (path == "/rcode/second.html") {
      response->body() = page(kSecondTitle, "<h1>Adding a device</h1>");
    } else if (path == "/rcode/slow.html") {
      response->body() = page("Slow help", "<h1>At last</h1>");
      delayMs = server_.slowMs_;
    } else {
      response->result(http::status::not_found);
      response->body() = page("Not found", "<p>404</p>");
    }
    // Sets Content-Length from the body, so it has to follow the last change to the body.
    response->prepare_payload();
    // Prompt pages take the same way with a delay of 0; only the slow page waits.
    timer_.expires_after(std::chrono::milliseconds(delayMs));
    timer_.async_wait([self = shared_from_this(), response](boost::system::error_code ec) {
      if (ec) return;
      // The write refers to the message without owning it, so the callback keeps the response
      // alive until the write is done.
      http::async_write(self->socket_, *response,
                        [self, response](boost::system::error_code ec, size_t) {
                          // Without another read nothing holds the session any more, and its
                          // destruction closes the socket.
                          if (!ec && response->keep_alive()) self->read();
                        });
    });
  }

  HelpServer& server_;
  tcp::socket socket_;
  boost::asio::steady_timer timer_;
  // May already hold bytes of the next request after a read, so it lasts as long as the
  // connection.
  boost::beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

uint16_t HelpServer::start(const std::string& host, uint16_t port) {
  return loop_.start(host, port, [this](tcp::socket socket) {
    // Down takes effect at accept: the socket closes before a session exists, so such a connection
    // leaves nothing in the log.
    if (mode_ == HelpMode::Down) {
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    std::make_shared<Session>(*this, std::move(socket))->read();
  });
}

void HelpServer::stop() { loop_.stop(); }

void HelpServer::served(const std::string& path) {
  std::lock_guard lock(mutex_);
  requests_.push_back(path);
}

std::vector<std::string> HelpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace devsim

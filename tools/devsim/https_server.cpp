#include "https_server.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <iostream>
#include <sstream>

#include "listen_on.h"

namespace devsim {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string percentDecode(const std::string& in, bool plusIsBlank) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (in[i] == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += in[i];
    }
  }
  return out;
}

}  // namespace

std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse HttpResponse::json(const std::string& body, int status) {
  return {status, "application/json", body};
}

HttpResponse HttpResponse::html(const std::string& body) { return {200, "text/html", body}; }

class HttpsServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpsServer& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket), server.tls_), timer_(server.io_) {}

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
                       if (ec) return self->close();
                       self->handle();
                     });
  }

  void handle() {
    HttpRequest req;
    req.method = std::string(request_.method_string());
    req.target = std::string(request_.target());
    const auto q = req.target.find('?');
    req.path = percentDecode(req.target.substr(0, q), false);
    if (q != std::string::npos) {
      std::stringstream in(req.target.substr(q + 1));
      std::string pair;
      while (std::getline(in, pair, '&')) {
        const auto eq = pair.find('=');
        req.query[percentDecode(pair.substr(0, eq), true)] =
            eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
      }
    }
    for (const auto& field : request_) {
      std::string name(field.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      req.headers[name] = std::string(field.value());
    }
    req.body = request_.body();
    int delayMs = 0;
    const HttpResponse answer = server_.dispatch(req, delayMs);

    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), request_.version());
    response->set(http::field::server, "devsim");
    response->set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) response->set(name, value);
    response->keep_alive(request_.keep_alive());
    response->body() = answer.body;
    response->prepare_payload();

    timer_.expires_after(std::chrono::milliseconds(delayMs + answer.delayMs));
    timer_.async_wait([self = shared_from_this(), response](boost::system::error_code) {
      http::async_write(self->stream_, *response,
                        [self, response](boost::system::error_code ec, size_t) {
                          if (ec || !response->keep_alive()) return self->close();
                          self->read();
                        });
    });
  }

  void close() {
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

HttpsServer::HttpsServer(std::string certPem, std::string keyPem)
    : tls_(asio::ssl::context::tls_server), acceptor_(io_) {
  tls_.use_certificate_chain(asio::buffer(certPem));
  tls_.use_private_key(asio::buffer(keyPem), asio::ssl::context::pem);
}

HttpsServer::~HttpsServer() { stop(); }

void HttpsServer::route(const std::string& method, const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) {
    r->handler = std::move(handler);  // a later route takes over (tests replace the world's)
    return;
  }
  routes_.push_back({method, splitPath(pattern), std::move(handler), 0, 0, {}});
}

HttpsServer::Route* HttpsServer::find(const std::string& method, const std::string& pattern) {
  const auto segments = splitPath(pattern);
  for (auto& r : routes_)
    if (r.method == method && r.segments == segments) return &r;
  return nullptr;
}

void HttpsServer::setDelay(const std::string& method, const std::string& pattern, int ms) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) r->delayMs = ms;
}

void HttpsServer::setFailure(const std::string& method, const std::string& pattern, int status,
                             std::string body) {
  std::lock_guard lock(mutex_);
  if (Route* r = find(method, pattern)) {
    r->failStatus = status;
    r->failBody = std::move(body);
  }
}

std::vector<HttpRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

HttpResponse HttpsServer::dispatch(HttpRequest& request, int& delayMs) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    const auto parts = splitPath(request.path);
    for (const auto& r : routes_) {
      if (r.method != request.method || r.segments.size() != parts.size()) continue;
      std::map<std::string, std::string> params;
      bool match = true;
      for (size_t i = 0; i < parts.size() && match; ++i) {
        const auto& seg = r.segments[i];
        if (seg.size() > 2 && seg.front() == '{' && seg.back() == '}') {
          params[seg.substr(1, seg.size() - 2)] = parts[i];
        } else {
          match = seg == parts[i];
        }
      }
      if (!match) continue;
      request.params = std::move(params);
      delayMs = r.delayMs;
      seen_.push_back(request);
      if (r.failStatus) return {r.failStatus, "application/json", r.failBody};
      handler = r.handler;
      break;
    }
    if (!handler) {
      seen_.push_back(request);
      return HttpResponse::json(R"({"message":"not found"})", 404);
    }
  }
  try {
    return handler(request);
  } catch (const std::exception& e) {
    std::cerr << "devsim: handler for " << request.path << " threw " << e.what() << "\n";
    return HttpResponse::json(R"({"message":"server error"})", 500);
  }
}

uint16_t HttpsServer::start(const std::string& host, uint16_t port) {
  port_ = listenOn(acceptor_, host, port);
  accept();
  thread_ = std::thread([this] { io_.run(); });
  return port_;
}

void HttpsServer::accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<Session>(*this, std::move(socket))->start();
    accept();
  });
}

void HttpsServer::stop() {
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  });
  io_.stop();
  thread_.join();
}

}  // namespace devsim

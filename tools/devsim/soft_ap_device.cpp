/*
 * Simulates the web server of a device in hotspot setup. start() listens and runs serve() on a
 * thread, which passes each connection with something to read to handle() for a single request.
 * handle() records the forms; the start form launches sendReplies() on a second thread, and the
 * credentials are compared with the home network once enough forms have come. mutex_ guards the
 * recorded forms, the count and the callback, and both threads watch running_ to end on a stop.
 */
#include "soft_ap_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace devsim {
namespace {

namespace http = boost::beast::http;
// This also begins with kFieldName, so handle() has to test for the whole start form before it
// tests for the prefix.
constexpr const char* kStartForm = "__SL_P_ULD=_STARTCONFIG_";
constexpr const char* kFieldName = "__SL_P_ULD=";
constexpr const char* kSeparator = "_SSIDPASSWORD_";

}  // namespace

SoftApDevice::SoftApDevice(Options options)
    : options_(std::move(options)), provisioned_(options_.uid) {}

SoftApDevice::~SoftApDevice() { stop(); }

uint16_t SoftApDevice::start() {
  stop();
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  socklen_t length = sizeof address;
  const int on = 1;
  if (listener_ < 0 || ::inet_pton(AF_INET, options_.host.c_str(), &address.sin_addr) != 1 ||
      ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    throw std::runtime_error("soft-AP device: cannot serve on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
  port_ = ntohs(address.sin_port);
  running_ = true;
  server_ = std::thread([this] { serve(); });
  return port_;
}

// The server thread is joined first because handle(), running on it, is what creates replier_. In
// the other order a replier could start after the check and still be joinable at destruction,
// which ends the process.
void SoftApDevice::stop() {
  running_ = false;
  if (server_.joinable()) server_.join();
  if (replier_.joinable()) replier_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::vector<std::string> SoftApDevice::bodies() const {
  const std::lock_guard lock(mutex_);
  return bodies_;
}

std::vector<std::string> SoftApDevice::contentTypes() const {
  const std::lock_guard lock(mutex_);
  return contentTypes_;
}

void SoftApDevice::setOnJoined(std::function<void()> joined) {
  const std::lock_guard lock(mutex_);
  onJoined_ = std::move(joined);
}

void SoftApDevice::serve() {
  // Each connection is served once its request arrives: an HTTP client may open one it then
  // leaves idle for minutes, which must hold up neither the others nor a stop.
  std::vector<pollfd> waits{{listener_, POLLIN, 0}};
  while (running_) {
    if (::poll(waits.data(), waits.size(), 50) <= 0) continue;
    // Goes backwards and stops before slot 0, the listener. Erasing slot 2 moves only the slots
    // above it, which have been visited already.
    for (size_t i = waits.size(); i-- > 1;) {
      if (waits[i].revents == 0) continue;
      handle(waits[i].fd);  // a request, or the client's close; either way it is closed
      waits.erase(waits.begin() + long(i));
    }
    if (waits[0].revents & POLLIN) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) waits.push_back({connection, POLLIN, 0});
    }
  }
  // Closes the connections still idle; the listener in slot 0 is left to stop().
  for (size_t i = 1; i < waits.size(); ++i) ::close(waits[i].fd);
}

// Takes over the descriptor. Once assign() succeeds, the socket object closes it on every return;
// only a failed assign() leaves that to be done by hand.
void SoftApDevice::handle(int connection) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code error;
  socket.assign(boost::asio::ip::tcp::v4(), connection, error);
  if (error) {
    ::close(connection);
    return;
  }
  boost::beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::read(socket, buffer, request, error);
  if (error) return;
  http::response<http::string_body> response{http::status::ok, request.version()};
  response.set(http::field::content_type, "text/html");
  response.set(http::field::connection, "close");
  if (request.method() != http::verb::post || request.target() != "/No_content") {
    response.result(http::status::not_found);
  } else {
    const std::string body = request.body();
    std::function<void()> joined;
    {
      const std::lock_guard lock(mutex_);
      bodies_.push_back(body);
      contentTypes_.push_back(std::string(request[http::field::content_type]));
      if (body == kStartForm && !replier_.joinable()) {
        replier_ = std::thread([this] { sendReplies(); });
      } else if (body.rfind(kFieldName, 0) == 0 && !joined_ &&
                 ++credentials_ >= std::max(1, options_.replies)) {
        // "__SL_P_ULD=Home_SSIDPASSWORD_secret" leaves "Home_SSIDPASSWORD_secret": the separator
        // is at 4, the name is "Home" and the password "secret". With three replies, the first two
        // forms are only counted and the third is the first to be compared.
        const std::string fields = body.substr(std::string(kFieldName).size());
        const size_t at = fields.find(kSeparator);
        if (at != std::string::npos && fields.substr(0, at) == options_.homeSsid &&
            fields.substr(at + std::string(kSeparator).size()) == options_.homePassword) {
          joined_ = true;
          // Copied here and called after the lock is released, so the callback may call bodies().
          // It runs before the response is written.
          joined = onJoined_;
        }
      }
    }
    if (joined) joined();
  }
  response.prepare_payload();
  http::write(socket, response, error);
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
}

void SoftApDevice::sendReplies() {
  // The first reply goes at once; with 3 replies 1000 ms apart they leave at about 0, 1 and 2
  // seconds.
  for (int i = 0; i < options_.replies && running_; ++i) {
    if (i > 0) {
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.replyIntervalMs);
      // Sleeps in 10 ms slices so that stop() need not wait out a whole interval to join this
      // thread.
      while (running_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    provisioned_.sendConfigReply(options_.replyHost, options_.replyPort, i);
  }
}

}  // namespace devsim

// The request client gathers a reply's body as it arrives, in pieces, up to the request's bound,
// and gives it up past that. Each input is one exchange with a server on loopback that answers
// with the input, in pieces of the size its first byte picks, and hangs up.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "account/my_http_manneger.h"
#include "fuzz_application.h"
#include "loopback_peer.h"

namespace {

// Past the request's own 2 s and below libFuzzer's -timeout in scripts/run-fuzzers.sh: a
// completion that never comes is this program's finding, with its own message.
constexpr int kWaitMs = 3000;

// A listening socket on loopback, and the application whose main queue the client posts to.
uint16_t serverPort(int& fd) {
  static const auto listening = [] {
    startApplication<QCoreApplication>("request_client_fuzz");
    return listenOnLoopback();
  }();
  fd = listening.fd;
  return listening.port;
}

// Whether bytes came within a moment; false too once told to stop.
bool readable(int fd, const std::atomic<bool>& stop) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) return true;
    if (stop) return false;
  }
}

// Takes the request's head, answers with `reply` in pieces of `piece` bytes, and hangs up once
// the client has, or once told to stop: the client may keep a connection it found no reply on.
void answer(int fd, const uint8_t* reply, size_t size, size_t piece,
            const std::atomic<bool>& stop) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && readable(fd, stop)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, size_t(n));
  }
  sendInPieces(fd, reply, size, piece);
  ::shutdown(fd, SHUT_WR);
  while (readable(fd, stop) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(fd);
}

// Answers each connection alike until told to stop: the client may ask again on a new one when
// the first closed without a reply.
void serve(int server, const uint8_t* reply, size_t size, size_t piece,
           const std::atomic<bool>& stop) {
  while (readable(server, stop)) {
    const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) answer(fd, reply, size, piece, stop);
  }
}

struct Outcome {
  std::mutex mutex;
  std::condition_variable done;
  int calls = 0;
  bool consistent = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int server = -1;
  const uint16_t port = serverPort(server);
  // The first byte picks the bound (16 bytes to 2 KiB) and the size of the pieces.
  const uint8_t pick = data[0];
  const qint64 limit = qint64(16) << (pick & 7);
  std::atomic<bool> stop{false};
  std::thread peer(serve, server, data + 1, size - 1, 1 + (pick >> 3) * 16u, std::cref(stop));
  account::UrlRequest request;
  request.request.setUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/api/user/device").arg(port)));
  request.maxReplyBytes = limit;
  request.totalTimeoutMs = 2000;
  request.request.setTransferTimeout(1000);
  // A redirect the input names is not followed: the exchange stays on loopback.
  request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
  auto outcome = std::make_shared<Outcome>();
  account::MyHttpManneger::shareManneger().startURLSessionDataTaskWithRequest(
      std::move(request), [outcome, limit](const std::optional<QByteArray>& body,
                                           const std::optional<account::HttpUrlResponse>& response,
                                           const std::optional<account::HttpError>& error) {
        std::lock_guard lock(outcome->mutex);
        ++outcome->calls;
        // A body comes with its response and no error, and never past the bound.
        outcome->consistent = outcome->consistent && body.has_value() == response.has_value() &&
                              body.has_value() != error.has_value() &&
                              (!body || body->size() <= limit) &&
                              (!error || error->failure != account::HttpFailure::TooLarge || !body);
        outcome->done.notify_all();
      });
  {
    std::unique_lock lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                [&] { return outcome->calls > 0; }))
      __builtin_trap();
  }
  stop = true;
  peer.join();
  // The block is let go on the main queue.
  QCoreApplication::processEvents();
  std::lock_guard lock(outcome->mutex);
  if (outcome->calls != 1 || !outcome->consistent) __builtin_trap();
  return 0;
}

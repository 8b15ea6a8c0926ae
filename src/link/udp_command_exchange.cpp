/*
 * Sends a request over and over from the caller's thread while a job on the serial queue waits for
 * the answer. The two meet in state_: sendData moves it from Idle to Running, and whichever of
 * answer, time-out or stop first moves it on decides the result. sendData then waits for the queue
 * to drain before it sets Idle again, so no receiver outlives its exchange.
 */
#include "link/udp_command_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/dlog.h"

namespace devlink {

namespace {

constexpr int kDefaultTimeOutSeconds = 120;
// Bounds how long a receiver can sit in poll after the exchange has ended, and so how long
// sendData and closeUDPClient wait for it.
constexpr int kReceivePollMs = 100;
constexpr std::size_t kUidOffset = 8;
constexpr std::size_t kUidField = 32;

}  // namespace

UdpCommandExchange::UdpCommandExchange(std::function<void(const std::string&)> onAnswer)
    : onAnswer_(std::move(onAnswer)) {}

UdpCommandExchange::~UdpCommandExchange() { closeUDPClient(); }

int UdpCommandExchange::createUDPClient() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    DLOG("create socket faild!");
    return -1;
  }
  std::lock_guard lock(socketMutex_);
  // A repeated call replaces the socket and closes the previous one, so one descriptor at most is
  // owned.
  const int old = socket_.exchange(fd);
  if (old >= 0) ::close(old);
  return fd;
}

bool UdpCommandExchange::parseAnswer(std::span<const uint8_t> answer, std::string& uid) {
  // With at least 40 bytes present, the search through bytes 8 to 39 stays inside the answer. On
  // failure uid is left untouched; an empty uid is accepted.
  if (answer.size() < kAnswerSize) return false;
  const auto* field = reinterpret_cast<const char*>(answer.data() + kUidOffset);
  const void* end = std::memchr(field, '\0', kUidField);
  if (!end) return false;
  uid.assign(field, static_cast<const char*>(end));
  return true;
}

int UdpCommandExchange::sendData(std::span<const uint8_t> request, const std::string& ip,
                                 int timeOutSeconds, std::stop_token stop) {
  in_addr target{};
  if (request.empty() || socket_ < 0 || timeOutSeconds < 0 ||
      ::inet_pton(AF_INET, ip.c_str(), &target) != 1) {
    DLOG("send data error!");
    return BadArguments;
  }
  State idle = State::Idle;
  // Admits one exchange at a time; a second caller gets BadArguments and does not disturb the
  // first.
  if (!state_.compare_exchange_strong(idle, State::Running)) {
    DLOG("send data error! an exchange is running");
    return BadArguments;
  }
  // Turns seconds into a number of requests: 1 s gives 100, and 0 gives 120 * 100 = 12000. The
  // cast comes first so that a large time-out does not overflow int.
  const int64_t limit =
      static_cast<int64_t>(timeOutSeconds ? timeOutSeconds : kDefaultTimeOutSeconds) *
      (1000 / kSendIntervalMs);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(platform::Config::get().udpCommandPort);
  to.sin_addr = target;
  {
    // Runs at once when the stop came first, so this exchange ends before its first request;
    // gone before the exchange is, so it can never stop the next one.
    const std::stop_callback stopping(stop, [this] { finishAs(State::Stopped); });
    revUDPData_.async([this, address = target.s_addr] { receive(address); });
    udpCount_ = 0;
    while (state_ == State::Running) {
      {
        // Under the lock, so a close from another thread cannot hand the descriptor on meanwhile.
        std::lock_guard lock(socketMutex_);
        // A close from elsewhere ends the loop here. If the state is still Running then, the
        // switch below reports Stopped.
        if (socket_ < 0) break;
        ::sendto(socket_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
      }
      if (++udpCount_ >= limit) {
        finishAs(State::TimedOut);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kSendIntervalMs));
    }
    // The receiver lets go of the socket within one poll.
    revUDPData_.sync([] {});
  }
  // Reads the outcome and reopens the exchange in one step. The receiver and the stop callback are
  // both gone by now, so neither can touch the next exchange.
  switch (state_.exchange(State::Idle)) {
    case State::Answered:
      return Answered;
    case State::TimedOut:
      return TimedOut;
    default:
      return Stopped;
  }
}

void UdpCommandExchange::stopUDPSendData() { finishAs(State::Stopped); }

int UdpCommandExchange::closeUDPClient() {
  finishAs(State::Stopped);
  // Skipped on the queue itself, for instance when onAnswer closes the client, since the job would
  // be waiting for its own end.
  if (!revUDPData_.isCurrent()) revUDPData_.sync([] {});
  std::lock_guard lock(socketMutex_);
  const int fd = socket_.exchange(-1);
  return fd < 0 ? 0 : ::close(fd);
}

// Succeeds only from Running, so the first outcome wins, later ones change nothing, and a stop
// while idle has no effect.
bool UdpCommandExchange::finishAs(State outcome) {
  State running = State::Running;
  return state_.compare_exchange_strong(running, outcome);
}

void UdpCommandExchange::receive(uint32_t target) {
  std::vector<uint8_t> buffer(10000);
  while (state_ == State::Running) {
    const int fd = socket_.load();
    if (fd < 0) return;
    pollfd p{fd, POLLIN, 0};
    // A quiet interval or a failed poll leads back to the state check, which is how the receiver
    // notices a stop or time-out.
    if (::poll(&p, 1, kReceivePollMs) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Only the sender's address is compared, not its port.
    if (n <= 0 || from.sin_addr.s_addr != target) continue;
    std::string uid;
    if (!parseAnswer({buffer.data(), static_cast<std::size_t>(n)}, uid)) {
      DLOG("udp answer of %zd bytes ignored", n);
      continue;
    }
    // If a time-out or stop came first, the answer is dropped and onAnswer_ does not run, so the
    // callback agrees with the result of sendData.
    if (!finishAs(State::Answered)) return;
    DLOG("config success!");
    if (onAnswer_) onAnswer_(uid);
    return;
  }
}

}  // namespace devlink

/*
 * Talks to devices on the local network over UDP in two independent ways and reports their answers
 * to one weakly held delegate on the background pool. A Listener waits on a configured port, on
 * the shared I/O thread, for configuration replies. A Search runs its own threads: one sweeps
 * requests over the neighbours of each local address, and one per socket reads the answers. Both
 * parse datagrams with DeviceAnswer and reach the delegate through the manager's mutex, so the
 * manager must release that mutex before it waits for either to finish.
 */
#include "udp_search_manager.h"

#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>

#include "platform/background_pool.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/io_runner.h"

namespace devlink {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

constexpr const char* kAcceptedCode = "RAZEVARA2";
constexpr size_t kRequestCapacity = 103;  // the devices' request buffer, without its zero
constexpr size_t kMaxNetworks = 100;
constexpr size_t kAnswerCapacity = 10000;

// The string members of a device's JSON answer; only strings count.
struct DeviceAnswer {
  std::string code, status, uid;
  bool hasIndex = false;
  int index = 0;

  // Gives nullopt when the datagram is not a JSON object. The strings are copied out before
  // cJSON_Delete, because valuestring belongs to the tree.
  static std::optional<DeviceAnswer> parse(const char* data, size_t length) {
    cJSON* root = cJSON_ParseWithLength(data, length);
    if (!root) return std::nullopt;
    std::optional<DeviceAnswer> answer;
    if (cJSON_IsObject(root)) {
      answer.emplace();
      const auto text = [root](const char* key) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
        return cJSON_IsString(item) ? std::optional<std::string>(item->valuestring) : std::nullopt;
      };
      const cJSON* index = cJSON_GetObjectItemCaseSensitive(root, "index");
      // hasIndex separates a missing or non-numeric index from a real 0, since index is 0 in both
      // cases.
      answer->hasIndex = cJSON_IsNumber(index);
      answer->index = answer->hasIndex ? index->valueint : 0;
      const auto code = text("code"), status = text("status"), uid = text("uid");
      if (code && status && uid) {
        answer->code = *code;
        answer->status = *status;
        answer->uid = *uid;
      } else {
        answer.reset();  // a datagram without string code, status and uid is no answer
      }
    }
    cJSON_Delete(root);
    return answer;
  }
};

}  // namespace

// One bound socket; replaced by every start, closed on the I/O thread before a new bind.
class UDPSearchManager::Listener : public std::enable_shared_from_this<Listener> {
 public:
  explicit Listener(UDPSearchManager* manager)
      : manager_(manager), socket_(platform::IoRunner::shared().context()) {}

  // On false the socket may still be open, and the caller closes it. shared_from_this needs a
  // shared_ptr that already owns the listener, so this work cannot move into the constructor.
  bool open(uint16_t port) {
    boost::system::error_code ec;
    socket_.open(udp::v4(), ec);
    if (!ec) socket_.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
    DLOG("bind port %u: %s", static_cast<unsigned>(port), ec ? ec.message().c_str() : "ok");
    if (ec) return false;
    socket_.set_option(asio::socket_base::broadcast(true), ec);
    DLOG("enable broadcast: %s", ec ? ec.message().c_str() : "ok");
    if (ec) return false;
    // Asked of the socket rather than copied from the argument, so binding port 0 yields the port
    // the system picked.
    port_ = socket_.local_endpoint(ec).port();
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->receive(); });
    DLOG("begin receiving");
    return true;
  }

  uint16_t port() const { return port_; }

  // Synchronous, so the port is free again when this returns.
  void close() {
    const auto doClose = [this] {
      boost::system::error_code ec;
      socket_.close(ec);
      closed_ = true;
    };
    // On the I/O thread itself, waiting for a posted task would block the very thread that has to
    // run it.
    if (platform::IoRunner::shared().isCurrent()) return doClose();
    std::promise<void> closed;
    // Capturing locals by reference works because close() does not return before this task has set
    // the promise.
    asio::post(socket_.get_executor(), [&] {
      doClose();
      closed.set_value();
    });
    closed.get_future().wait();
  }

 private:
  // Arms one receive at a time: the next starts after handle returns, so buffer_ and sender_ are
  // not overwritten while in use. The captured self keeps the listener alive until its handler has
  // run, even after the manager has dropped it.
  void receive() {
    socket_.async_receive_from(
        asio::buffer(buffer_), sender_,
        [self = shared_from_this()](boost::system::error_code ec, size_t length) {
          if (ec) {
            if (ec != asio::error::operation_aborted)
              DLOG("udpSocketDidClose: %s", ec.message().c_str());
            return;
          }
          // A datagram whose receive completed just before the close was queued behind it:
          // once closed, the manager may be gone.
          if (self->closed_) return;
          self->handle(length);
          self->receive();
        });
  }

  void handle(size_t length) {
    DLOG("datagram from %s:%u: %.*s", sender_.address().to_string().c_str(),
         static_cast<unsigned>(sender_.port()), static_cast<int>(length), buffer_.data());
    const auto answer = DeviceAnswer::parse(buffer_.data(), length);
    if (!answer) return;
    DLOG("code = %s, status = %s, index = %d, uid = %s", answer->code.c_str(),
         answer->status.c_str(), answer->index, answer->uid.c_str());
    if (answer->code != kAcceptedCode || answer->status != "config") return;
    // The captured shared_ptr keeps the delegate alive until the pool has run the call.
    if (auto delegate = manager_->delegate())
      platform::BackgroundPool::global().async(
          [delegate, uid = answer->uid] { delegate->udpRevConfigSuccessInfoWithUid(uid); });
  }

  UDPSearchManager* manager_;
  udp::socket socket_;
  udp::endpoint sender_;
  // Larger than the biggest IPv4 UDP payload of 65507 bytes, so no datagram is cut.
  std::array<char, 65536> buffer_{};
  uint16_t port_ = 0;
  bool closed_ = false;  // on the I/O thread only
};

// The subnet search: one socket and receive thread per local network, sweeps until stopped.
class UDPSearchManager::Search {
 public:
  Search(UDPSearchManager* manager, std::string request, int searchIndex,
         std::vector<std::string> localAddresses, uint16_t port)
      : manager_(manager),
        tmpBuf_(std::move(request)),
        searchIndex_(searchIndex),
        addresses_(std::move(localAddresses)),
        port_(port) {
    thread_ = std::thread([this] { mainSearch(); });
  }
  // Blocks until the search thread ends. That thread joins the receivers first, so no thread of
  // the search touches the manager afterwards.
  ~Search() {
    {
      std::lock_guard lock(mutex_);
      isExit_ = 1;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  struct Network {
    int socket;
    in_addr address;
  };

  static std::vector<std::string> interfaceAddresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                  sizeof text);
      DLOG("inet_ntoa = %s", text);
      found.push_back(text);
    }
    ::freeifaddrs(list);
    return found;
  }

  // Opens one socket for a local address and starts its receiver; an address that cannot be parsed
  // or bound is skipped and the others go on. sin_port stays 0, so the system picks a free port
  // for each socket.
  void createSearchThread(const std::string& localIp) {
    if (localIp == "127.0.0.1" || networks_.size() >= kMaxNetworks) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, localIp.c_str(), &local.sin_addr) != 1) return;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    DLOG("localip..%s", localIp.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      DLOG("bind %s: %s", localIp.c_str(), std::strerror(errno));
      ::close(fd);
      return;
    }
    networks_.push_back({fd, local.sin_addr});
    // The receiver gets the descriptor by value, because networks_ may still grow and reallocate
    // while it runs.
    receivers_.emplace_back([this, fd] { recvThreadServer(fd); });
  }

  bool exiting() const { return isExit_ != 0; }
  // Sleeps, waking early when the search is stopped; tells whether to go on.
  bool pause(std::chrono::microseconds time) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: true once stopped, false when the time ran out. The
    // predicate is also checked before sleeping, so a stop that came earlier is not missed.
    return !wake_.wait_for(lock, time, [this] { return isExit_ != 0; });
  }

  // Opens the sockets, waits 600 ms, then alternates sweeps with 200 ms pauses until one of them
  // reports a stop. didSearchOneTime follows the pause, so a sweep that is stopped on the way or
  // during that pause is not reported.
  void mainSearch() {
    for (const auto& address : addresses_.empty() ? interfaceAddresses() : addresses_)
      createSearchThread(address);
    if (pause(std::chrono::milliseconds(600))) {
      while (searchDeviceEx() && pause(std::chrono::milliseconds(200)))
        if (auto delegate = manager_->delegate())
          platform::BackgroundPool::global().async([delegate] { delegate->didSearchOneTime(); });
    }
    // The receivers leave because isExit_ is set by now. They must be joined before the sockets
    // close, or they could poll a descriptor number that is already reused.
    for (auto& receiver : receivers_) receiver.join();
    for (const auto& network : networks_) ::close(network.socket);
  }

  // One sweep over every other address of each network; false when stopped on the way.
  bool searchDeviceEx() {
    for (const auto& network : networks_) {
      const uint32_t own = ntohl(network.address.s_addr);
      for (uint32_t j = 1; j <= 255; ++j) {
        // Keeps the upper 24 bits and replaces the last byte. For an own address ending in 20, j
        // runs from 1 to 255 without 20: 254 sends, with at least 127 ms of pauses in total.
        const uint32_t target = (own & 0xFFFFFF00u) | j;
        if (target == own) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(target);
        ::sendto(network.socket, tmpBuf_.data(), tmpBuf_.size(), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (!pause(std::chrono::microseconds(500))) return false;
      }
    }
    return true;
  }

  void recvThreadServer(int fd) {
    std::vector<char> buffer(kAnswerCapacity);
    while (!exiting()) {
      pollfd p{fd, POLLIN, 0};
      // wake_ does not interrupt poll, so the timeout bounds how long a stop goes unnoticed here:
      // the flag is looked at again after about 100 ms at most.
      if (::poll(&p, 1, 100) <= 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
      if (n > 0) processResponseSearchDevice(buffer.data(), static_cast<size_t>(n), from);
    }
  }

  void processResponseSearchDevice(const char* data, size_t length, const sockaddr_in& from) {
    const auto answer = DeviceAnswer::parse(data, length);
    if (!answer) return;
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    DLOG("answer from %s: code = %s, status = %s, index = %d, uid = %s", ip, answer->code.c_str(),
         answer->status.c_str(), answer->index, answer->uid.c_str());
    // With index 3 requested, an answer with index 2 is dropped. hasIndex matters when 0 was
    // requested: an answer without an index would otherwise match.
    if (!answer->hasIndex || answer->index != searchIndex_ || answer->code != kAcceptedCode) return;
    auto delegate = manager_->delegate();
    if (!delegate) return;
    if (answer->status == "searching") {
      // Both overloads are called, in this order and in one task, so a delegate may implement
      // either; one that implements both is told twice per answer.
      platform::BackgroundPool::global().async([delegate, uid = answer->uid, ip = std::string(ip)] {
        delegate->udpSearchDidSearchDeviceWithUid(uid);
        delegate->udpSearchDidSearchDeviceWithUid(uid, ip);
      });
    } else if (answer->status == "config") {
      platform::BackgroundPool::global().async(
          [delegate, uid = answer->uid] { delegate->udpSearchDidConfigSuccessWithUid(uid); });
    }
  }

  UDPSearchManager* manager_;
  const std::string tmpBuf_;
  const int searchIndex_;
  const std::vector<std::string> addresses_;
  const uint16_t port_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> isExit_{0};     // set under mutex_ so that a sleeping sweep wakes
  std::vector<Network> networks_;  // the search thread's own
  std::vector<std::thread> receivers_;
  std::thread thread_;
};

UDPSearchManager& UDPSearchManager::shareManager() {
  // Never destroyed: closing its socket needs the I/O thread, which may be gone at exit. Its
  // search is stopped at exit, before the background pool it reports to goes: the pool, made
  // first, is destroyed after what is registered with atexit later.
  static auto* manager = [] {
    platform::BackgroundPool::global();
    auto* made = new UDPSearchManager;
    std::atexit([] { shareManager().stopSearchDevices(); });
    return made;
  }();
  return *manager;
}

UDPSearchManager::UDPSearchManager() = default;

// The search and the listener point back to this object, and both stops wait until that pointer is
// out of use.
UDPSearchManager::~UDPSearchManager() {
  stopSearchDevices();
  stopRevConfigSuccessInfo();
}

void UDPSearchManager::setDelegate(std::weak_ptr<UDPSearchManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_.set(std::move(delegate));
}

std::shared_ptr<UDPSearchManagerDelegate> UDPSearchManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

bool UDPSearchManager::startRevConfigSuccessInfo() {
  // Frees the port before the new bind. A failed start therefore leaves no listener running, even
  // if one ran before.
  stopRevConfigSuccessInfo();
  std::shared_ptr<Listener> listener;
  try {
    listener = std::make_shared<Listener>(this);
  } catch (const std::runtime_error& e) {
    // No descriptor for the shared event loop's poller, or no thread for the loop.
    DLOG("no listener for the set-up's answers: %s", e.what());
    return false;
  }
  if (!listener->open(platform::Config::get().configReplyPort)) {
    listener->close();
    return false;
  }
  // Stored after a successful open, so listeningPort does not report a listener that failed to
  // bind.
  std::lock_guard lock(mutex_);
  udpRevSocket_ = std::move(listener);
  return true;
}

void UDPSearchManager::stopRevConfigSuccessInfo() {
  std::shared_ptr<Listener> listener;
  {
    // Taken out under the lock but closed outside it: close waits for the I/O thread, and a
    // handler there may be waiting for mutex_ in delegate().
    std::lock_guard lock(mutex_);
    listener.swap(udpRevSocket_);
  }
  if (listener) listener->close();
}

uint16_t UDPSearchManager::listeningPort() const {
  std::lock_guard lock(mutex_);
  return udpRevSocket_ ? udpRevSocket_->port() : 0;
}

bool UDPSearchManager::startSearchDevicesWithParam(const SearchParam& param,
                                                   std::vector<std::string> localAddresses) {
  cJSON* request = cJSON_CreateObject();
  cJSON_AddStringToObject(request, "command", param.command.c_str());
  cJSON_AddStringToObject(request, "code", param.code.c_str());
  cJSON_AddNumberToObject(request, "index", param.index);
  cJSON_AddStringToObject(request, "status", param.status.c_str());
  cJSON_AddStringToObject(request, "other", param.other.c_str());
  char* printed = cJSON_PrintUnformatted(request);
  cJSON_Delete(request);
  if (!printed) return false;
  const std::string text = printed;
  cJSON_free(printed);
  // The limit counts the whole JSON text, escapes included. With a one-digit index the fixed parts
  // take 57 characters, leaving 46 for the four strings together. Checked before
  // stopSearchDevices, so a refused request leaves a running search alone.
  if (text.size() > kRequestCapacity) return false;
  stopSearchDevices();
  auto search = std::make_unique<Search>(this, text, param.index, std::move(localAddresses),
                                         platform::Config::get().udpCommandPort);
  std::lock_guard lock(mutex_);
  search_ = std::move(search);
  return true;
}

void UDPSearchManager::stopSearchDevices() {
  // Destroyed when the function returns, after the inner scope has released mutex_. Its destructor
  // joins threads that may be inside delegate(), which needs that mutex.
  std::unique_ptr<Search> search;
  {
    std::lock_guard lock(mutex_);
    search.swap(search_);
  }
}

}  // namespace devlink

// Any host on the network may send datagrams to the configuration-reply port. Each input goes
// through the real listener on the loopback; a valid reply sent after it tells that it has been
// read, since one thread reads the port in order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "link/udp_search_manager.h"
#include "platform/config.h"

namespace {

constexpr char kSentinel[] = R"({"code":"RAZEVARA2","status":"config","index":0,"uid":"SENTINEL"})";

struct Delegate : devlink::UDPSearchManagerDelegate {
  std::mutex mutex;
  std::condition_variable arrived;
  int sentinels = 0;
  void udpRevConfigSuccessInfoWithUid(const std::string& uid) override {
    if (uid != "SENTINEL") return;
    std::lock_guard lock(mutex);
    ++sentinels;
    arrived.notify_all();
  }
};

struct Harness {
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  devlink::UDPSearchManager manager;
  int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};

  Harness() {
    platform::ConfigValues values = platform::Config::get();
    values.configReplyPort = 0;
    platform::Config::set(values);
    manager.setDelegate(delegate);
    manager.startRevConfigSuccessInfo();
    to.sin_family = AF_INET;
    to.sin_port = htons(manager.listeningPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  void send(const void* data, size_t size) {
    ::sendto(sender, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  std::unique_lock lock(harness.delegate->mutex);
  const int before = harness.delegate->sentinels;
  lock.unlock();
  harness.send(data, std::min<size_t>(size, 9000));
  harness.send(kSentinel, sizeof kSentinel - 1);
  lock.lock();
  harness.delegate->arrived.wait_for(lock, std::chrono::seconds(5),
                                     [&] { return harness.delegate->sentinels > before; });
  return 0;
}

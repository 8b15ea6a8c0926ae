// An event's clip arrives from the device as relay 127 blocks, which the download manager
// appends to the partial file and turns into the clip once it holds the size the blocks claim and
// plays. Each input is one download of the same clip over a relay on loopback that answers the
// request with the input's blocks and then the device's end of the transfer.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "devices/device_model.h"
#include "devices/global_device_models_manager.h"
#include "events/clip_files.h"
#include "events/device_event_model.h"
#include "events/download_file_manager.h"
#include "fuzz_application.h"
#include "link/connect_sever_manager.h"
#include "link/local_connection_manager.h"
#include "link/p2p_helper.h"
#include "loopback_peer.h"
#include "wire/command.h"

namespace {

constexpr const char* kUid = "PLDEVFUZZ00000000001";
// All of an input's waits end within this, below libFuzzer's -timeout in scripts/run-fuzzers.sh:
// an input that hangs is this program's finding, with its own message.
constexpr auto kInputTime = std::chrono::milliseconds(4000);
std::chrono::steady_clock::time_point inputDeadline;

int msLeft() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      inputDeadline - std::chrono::steady_clock::now());
  return int(std::max<int64_t>(0, left.count()));
}

// Exactly n bytes; false at the end, an error or the input's deadline.
bool readExactly(int fd, uint8_t* to, size_t n) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, msLeft()) != 1) return false;
    const ssize_t got = ::recv(fd, to, n, 0);
    if (got <= 0) return false;
    to += got;
    n -= size_t(got);
  }
  return true;
}

// One whole message from the client: its code, or -1.
int readMessage(int fd) {
  uint8_t header[devlink::Command::kSize];
  if (!readExactly(fd, header, sizeof header)) return -1;
  const auto command = devlink::Command::decode(std::span<const uint8_t, 8>(header));
  std::vector<uint8_t> payload(size_t(std::max(command.len, 0)));
  if (!readExactly(fd, payload.data(), payload.size())) return -1;
  return command.cmd;
}

void writeAll(int fd, std::span<const uint8_t> bytes) {
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
    __builtin_trap();
}

// The relay server: it takes the registration of the link's connection and answers it.
class Relay {
 public:
  Relay() {
    const LoopbackListener listening = listenOnLoopback();
    listener_ = listening.fd;
    port_ = listening.port;
  }
  platform::Endpoint endpoint() const { return {"127.0.0.1", port_}; }

  // The connection the request came on; the request read. -1 when none came.
  int request() {
    if (client_ < 0 && !accept()) return -1;
    for (;;) {
      const int cmd = readMessage(client_);
      if (cmd == devlink::CommandCodeGetRecFile) return client_;
      if (cmd < 0) {
        ::close(client_);
        client_ = -1;
        return -1;
      }
    }
  }

 private:
  bool accept() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, msLeft()) != 1) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0 || readMessage(client_) != devlink::CommandCodeRegister) __builtin_trap();
    writeAll(client_, devlink::encodeMessage(devlink::CommandCodeRegister));
    return true;
  }

  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
};

// What the manager reported, in order.
struct Reports : events::DownloadFileManagerDelegate {
  std::mutex mutex;
  std::condition_variable changed;
  int successes = 0;
  int failures = 0;
  bool otherClip = false;

  void downloadFileSuccessfully(const QString& name) override { report(name, successes); }
  void downloadFileFailure(const QString& name) override { report(name, failures); }
  int ended() {
    std::lock_guard lock(mutex);
    return successes + failures;
  }
  int succeeded() {
    std::lock_guard lock(mutex);
    return successes;
  }
  bool reportedOtherClip() {
    std::lock_guard lock(mutex);
    return otherClip;
  }
  bool waitFor(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, inputDeadline, [&] { return successes + failures >= count; });
  }

 private:
  void report(const QString& name, int& count) {
    std::lock_guard lock(mutex);
    otherClip = otherClip || !name.endsWith(kUid);
    ++count;
    changed.notify_all();
  }
};

struct Download {
  QTemporaryDir home;
  Relay relay;
  devlink::AccessData access{relay.endpoint()};
  devlink::LocalConnectionManager lan;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<events::DownloadFileManager> manager;
  events::DeviceEventModelPtr event = std::make_shared<events::DeviceEventModel>();
  QString clip;

  Download() {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    auto device = std::make_shared<devices::DeviceModel>();
    device->uuid = kUid;
    device->deviceAccessToken = "token";
    devices::GlobalDeviceModelsManager::shareManager().addDeviceModel(device);
    manager = std::make_shared<events::DownloadFileManager>(
        std::make_shared<devlink::ConnectSeverManager>(access, lan), devlink::P2PHelper::create());
    manager->setDelegate(reports);
    manager->setRetryTimer([](int, std::function<void()>) {});
    manager->setConnectMananger();
    event->uid = kUid;
    event->timestamp = 1797067210;
    event->video_status = true;
    event->starttime = event->timestamp * 1000000;
    event->endtime = event->starttime + 15000000;
    clip = *event->clipName();
  }
};

Download& download() {
  static Download* made = [] {
    startApplication<QCoreApplication>("clip_download_fuzz");
    return new Download;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* download = &::download();
  inputDeadline = std::chrono::steady_clock::now() + kInputTime;
  auto& reports = *download->reports;
  events::ClipFiles::removeDownloadFile(download->clip);
  events::ClipFiles::deleteRecVideoFileWithFileName(download->clip);
  const int before = reports.ended();
  const int successesBefore = reports.succeeded();
  if (!download->manager->getVideoWithModel(download->event)) __builtin_trap();
  if (const int relay = download->relay.request(); relay >= 0) {
    // A run of blocks, each behind a 2-byte little-endian length, then the device's end.
    for (size_t at = 0; at + 2 <= size;) {
      const size_t n = std::min<size_t>(size - at - 2, data[at] | data[at + 1] << 8);
      writeAll(relay, devlink::encodeMessage(devlink::CommandCodeRecFileBlock, {data + at + 2, n}));
      at += 2 + n;
    }
    writeAll(relay, devlink::encodeMessage(devlink::CommandCodeRecFileBlock));
  }
  // Every download ends in exactly one report, and only a whole clip is left behind.
  if (!reports.waitFor(before + 1)) __builtin_trap();
  download->manager->drain();
  if (reports.ended() != before + 1 || reports.reportedOtherClip()) __builtin_trap();
  const auto clip = events::ClipFiles::getLocalVideoPathWithFileName(download->clip);
  const bool succeeded = reports.succeeded() > successesBefore;
  if (succeeded != (clip && QFileInfo(*clip).size() > 0)) __builtin_trap();
  return 0;
}

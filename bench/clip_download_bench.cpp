// A clip download by either road against the bare transport carrying the same bytes, in the
// same run. P2P: the download manager's clip from first block to the stored file, against the
// device writing the same messages on channel 2 to a bare session, over the emulated 20 ms link
// at 0 and 5 % loss. Relay: the same clip in 127 blocks against a plain Asio socket pair
// carrying the same framed messages over the same wire.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "clip_server.h"
#include "cloud_devices.h"
#include "devices/global_device_models_manager.h"
#include "events/clip_files.h"
#include "events/download_file_manager.h"
#include "link/connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "link/p2p_session.h"
#include "p2p_device.h"
#include "platform/main_queue.h"
#include "relay_server.h"
#include "rendezvous_server.h"
#include "tun_wire.h"
#include "wire/command.h"
#include "world.h"

namespace {

using Clock = std::chrono::steady_clock;
// The clip is 3 MiB, which is 3072 times kBlockBytes. Both roads and both baselines use these two
// sizes, so their times can be compared directly.
constexpr size_t kClipBytes = 3 * 1024 * 1024;
constexpr size_t kBlockBytes = 1024;
constexpr const char* kUid = devsim::CloudDevices::kSecondDoorbell;
// The bare device has a uid of its own, apart from the doorbell whose clip is downloaded, as both
// use the same two rendezvous servers.
constexpr const char* kBareUid = "PLDEVBENCH0000000002";

// Stays null when main can't open the link; the benchmarks test it first and skip themselves,
// since world is null then too.
TunWire* wire = nullptr;
devsim::World* world = nullptr;  // in namespace B, behind the wire

// The fixed seed gives the same bytes on each call, so the clip set in main and the ones built for
// the baselines are identical.
std::string clipBytes() {
  std::string clip(kClipBytes, '\0');
  std::mt19937 random(3);
  for (auto& c : clip) c = static_cast<char>(random());
  return clip;
}

// Timing of one download: from its first progress report to its one end report.
struct Timing : events::DownloadFileManagerDelegate {
  // Guards the two time points and ok, which the delegate calls write while downloadSeconds waits
  // on another variable, done.
  std::mutex mutex;
  Clock::time_point first{}, end{};
  std::atomic<bool> done{false};
  bool ok = false;
  void didRevRecDataSize(uint32_t, uint32_t, const QString&) override {
    std::lock_guard lock(mutex);
    // Only the first report sets the start; a default time point means that none has come yet.
    if (first == Clock::time_point{}) first = Clock::now();
  }
  void downloadFileSuccessfully(const QString&) override { finish(true); }
  void downloadFileFailure(const QString&) override { finish(false); }
  void finish(bool success) {
    std::lock_guard lock(mutex);
    end = Clock::now();
    ok = success;
    // Set last, after end and ok, so a waiting thread that sees done also sees their final values.
    done = true;
  }
};

// Downloads the clip once; its data phase in seconds, or -1.
double downloadSeconds(bool p2p) {
  world->clips().setSwitches(kUid, {.p2p = p2p, .blockBytes = kBlockBytes});
  auto event = std::make_shared<events::DeviceEventModel>();
  event->uid = kUid;
  // The current clock reading gives each download an event timestamp of its own.
  event->timestamp = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  auto manager = std::make_shared<events::DownloadFileManager>(
      devlink::ConnectSeverManager::shareManager(), devlink::P2PHelper::create());
  auto timing = std::make_shared<Timing>();
  manager->setDelegate(timing);
  manager->setConnectMananger();
  manager->getVideoWithModel(event);
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!timing->done && Clock::now() < deadline) {
    // Qt events are handled while waiting, so that work posted to this thread can run. The 2 ms
    // sleep doesn't blur the result, because the delegate takes both times itself.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The manager is reset and drained before the stored file is deleted, and the file is removed
  // whether or not the download succeeded.
  manager->resetConnectManager();
  manager->drain();
  events::ClipFiles::deleteRecVideoFileWithFileName(*event->clipName());
  if (!timing->ok) return -1;
  // Counting from the first progress report leaves connection setup out of the figure.
  return std::chrono::duration<double>(timing->end - timing->first).count();
}

// The same messages written by a device on channel 2 to a bare session in namespace A.
double bareChannelSeconds() {
  std::unique_ptr<devsim::P2PDevice> device;
  // On Linux a socket belongs to the network namespace it was created in, so the device is made
  // and started inside B to put its traffic on the wire.
  wire->inB([&] {
    device = std::make_unique<devsim::P2PDevice>(
        devsim::P2PDevice::Options{kBareUid, TunWire::kAddressB, false},
        std::vector<devlink::UdpEndpoint>{world->rendezvous1().endpoint(),
                                          world->rendezvous2().endpoint()});
    device->start();
  });
  devlink::P2PSession client;
  const auto entry = [](const devlink::UdpEndpoint& e) {
    return "{\"IP\":\"" + e.ipText() + "\",\"Port\":\"" + std::to_string(e.port) + "\"}";
  };
  // Builds a JSON array of two objects, each with IP and Port as strings, from the endpoints of
  // the world's rendezvous servers.
  client.init("[" + entry(world->rendezvous1().endpoint()) + "," +
              entry(world->rendezvous2().endpoint()) + "]");
  bool connected = false;
  // Tries up to five times and stops at the first connect that returns 0.
  for (int attempt = 0; attempt < 5 && !connected; ++attempt)
    connected = client.connect(kBareUid) == 0;
  if (!connected) return -1;
  const auto blocks =
      devsim::ClipServer::blocks({clipBytes(), false}, 0, {.blockBytes = kBlockBytes});
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (const auto& block : blocks) {
      const auto message = devlink::encodeMessage(devlink::CommandCodeRecFileBlock, block);
      // A write that doesn't return 0 is tried again after 1 ms, so no block is skipped. Testing
      // stop lets the thread finish when the reader has given up at its deadline; otherwise the
      // join below could wait forever.
      while (!stop && device->session().write(devlink::P2PChannelKcp2,
                                              reinterpret_cast<const char*>(message.data()),
                                              static_cast<unsigned>(message.size())) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  std::vector<char> buffer(64 * 1024);
  size_t got = 0;
  Clock::time_point first{};
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (got < blocks.size() && Clock::now() < deadline) {
    if (client.read(devlink::P2PChannelKcp2, buffer.data(), int(buffer.size()), 5) > 0) {
      // The clock starts at the first message received, to match Timing, which starts at the first
      // progress report. Each read that returns more than 0 counts as one message.
      if (got++ == 0) first = Clock::now();
    }
  }
  const auto end = Clock::now();
  // The sender uses the device's session, so it is told to stop and joined before the device is
  // stopped. The end time is already taken, which keeps this cleanup out of the figure.
  stop = true;
  sender.join();
  client.close();
  device->stop();
  if (got < blocks.size()) return -1;
  return std::chrono::duration<double>(end - first).count();
}

// The same framed messages over a plain pair of connected Asio sockets across the same wire
// (the listening end in namespace B, as the relay is).
double socketPairSeconds() {
  using boost::asio::ip::tcp;
  boost::asio::io_context io;
  tcp::acceptor acceptor(io);
  // The listening socket is opened in B and stays there, though it is used from outside
  // afterwards. Port 0 lets the kernel pick a free port, which local_endpoint then supplies to the
  // client.
  wire->inB([&] {
    acceptor.open(tcp::v4());
    acceptor.bind(tcp::endpoint(boost::asio::ip::make_address(TunWire::kAddressB), 0));
    acceptor.listen();
  });
  tcp::socket server(io), client(io);
  // accept blocks, so it runs on its own thread while this one connects; the join makes sure
  // server is connected before the writer uses it.
  std::thread accept([&] { acceptor.accept(server); });
  client.connect(acceptor.local_endpoint());
  accept.join();
  const auto blocks =
      devsim::ClipServer::blocks({clipBytes(), false}, 0, {.blockBytes = kBlockBytes});
  const auto start = Clock::now();
  std::thread writer([&] {
    for (const auto& block : blocks)
      boost::asio::write(server, boost::asio::buffer(devlink::encodeMessage(
                                     devlink::CommandCodeRecFileBlock, block)));
  });
  std::vector<uint8_t> header(devlink::Command::kSize), body;
  for (size_t i = 0; i < blocks.size(); ++i) {
    boost::asio::read(client, boost::asio::buffer(header));
    // The header's len gives the size of the body that follows. The body is resized to exactly
    // that, because the read returns only once the whole buffer is filled.
    body.resize(
        size_t(devlink::Command::decode(std::span<const uint8_t, 8>(header.data(), 8)).len));
    boost::asio::read(client, boost::asio::buffer(body));
  }
  writer.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void P2PDownload(benchmark::State& state) {
  if (!wire) {
    state.SkipWithError("needs root for network namespaces and TUN devices");
    return;
  }
  // The argument is the loss in percent, passed on as a fraction: 5 becomes 0.05.
  wire->set(10, double(state.range(0)) / 100.0);
  for (auto _ : state) {
    const double ours = downloadSeconds(true);
    const double bare = bareChannelSeconds();
    state.counters["download_KBps"] = ours > 0 ? kClipBytes / 1024.0 / ours : 0;
    state.counters["channel_KBps"] = bare > 0 ? kClipBytes / 1024.0 / bare : 0;
    // Both carry the same clip, so the inverse ratio of the times is the ratio of the speeds: 3 s
    // bare against 4 s for the download gives 0.75. A failed run returns -1 and shows as 0.
    state.counters["vs_channel"] = (ours > 0 && bare > 0) ? bare / ours : 0;
  }
}

void RelayDownload(benchmark::State& state) {
  if (!wire) {
    state.SkipWithError("needs root for network namespaces and TUN devices");
    return;
  }
  // The wire is shared, and the P2P runs registered before this one leave their delay and loss on
  // it, so both are cleared here.
  wire->set(0, 0);
  for (auto _ : state) {
    const double ours = downloadSeconds(false);
    const double bare = socketPairSeconds();
    state.counters["download_MBps"] = ours > 0 ? kClipBytes / 1048576.0 / ours : 0;
    state.counters["socket_pair_MBps"] = kClipBytes / 1048576.0 / bare;
    state.counters["vs_socket_pair"] = ours > 0 ? bare / ours : 0;
  }
}

// One iteration each, as the counters are assigned and not summed: a further pass would overwrite
// them.
BENCHMARK(P2PDownload)->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RelayDownload)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TunWire link;
  if (link.open()) {
    wire = &link;
    link.set(0, 0);
    // The world is created and started inside B so that its servers' sockets belong to that
    // namespace, across the wire from the app.
    link.inB([&] {
      devsim::World::Options options;
      options.cloudHost = options.relayHost = options.sdCardHost = options.lanHost =
          TunWire::kAddressB;
      options.rendezvous1 = {TunWire::kAddressB, 0};
      options.rendezvous2 = {TunWire::kAddressB, 0};
      options.caFile = "/tmp/clip_download_bench_ca.pem";
      world = new devsim::World(options);
      world->start();
    });
    // Comes after start, because the rendezvous servers were given port 0 and their real ports
    // exist only once they are bound.
    world->applyToConfig();
    world->clips().setClip(kUid, 0, {clipBytes(), false});
    auto device = std::make_shared<devices::DeviceModel>();
    device->uuid = kUid;
    // The model carries the token the simulated cloud holds for this uid, and is added to the
    // shared manager before any benchmark runs.
    device->deviceAccessToken = QString::fromStdString(world->devices().find(kUid)->token());
    devices::GlobalDeviceModelsManager::shareManager().addDeviceModel(device);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

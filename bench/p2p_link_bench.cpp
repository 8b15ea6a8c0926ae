// Stream-channel latency and goodput over an emulated lossy link (20 ms round trip, 0/5/20 %
// loss), against TCP over the same link in the same run. The device, its rendezvous servers and
// the TCP sender sit in one network namespace, the client in another, joined by TunWire.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "link/p2p_session.h"
#include "p2p_device.h"
#include "rendezvous_server.h"
#include "tun_wire.h"
#include "wire/command.h"
#include "wire/little_endian.h"

namespace {

using Clock = std::chrono::steady_clock;
// Measures the delay and the delivered bytes of device messages over KCP and over TCP. On a sender
// thread, sendStream makes messages stamped with their due time; the receiving loop of measureKcp
// or measureTcp turns each arrival into a latency sample and a byte count in a Result. Latency
// runs the two measurements together, Goodput one after the other. The benchmarks reach the
// emulated link through the shared wire pointer, which main sets before they run.
constexpr int kRoundTripMs = 20;
constexpr size_t kMessageBytes = 1000;  // payload of one device message
constexpr int kMessagesPerSecond = 50;  // one message every 20 ms: about 400 kbit/s
constexpr auto kLatencyRun = std::chrono::seconds(40);
constexpr auto kGoodputRun = std::chrono::seconds(8);
constexpr const char* kUid = "PLDEVBENCH0000000001";

TunWire* wire = nullptr;

// Half the round trip goes to each direction, so 20 ms becomes 10 ms, and 5 percent becomes 0.05.
// A false return makes the benchmark skip, which keeps the later unchecked uses of wire from
// meeting a null pointer.
bool setLoss(int lossPercent) {
  if (!wire) return false;
  wire->set(kRoundTripMs / 2, lossPercent / 100.0);
  return true;
}

// The payload holds the sequence in bytes 0 to 7 and the due time in bytes 8 to 15, as raw Clock
// ticks. Both ends live in one process, so they read the same steady clock and need no
// synchronisation.
std::vector<uint8_t> stampedMessage(uint64_t sequence, Clock::time_point due) {
  std::vector<uint8_t> payload(kMessageBytes);
  devlink::putLittleEndian<uint64_t>(payload.data(), sequence);
  devlink::putLittleEndian<int64_t>(payload.data() + 8, due.time_since_epoch().count());
  return devlink::encodeMessage(devlink::CommandCodeRelayH264Frame, payload);
}

// Expects a whole message with its header; the extra 8 skips the sequence. Time is counted from
// when the message was due, so a paced sender held up by its transport adds that wait to the
// sample.
double latencyOf(const uint8_t* message) {
  const auto due = Clock::time_point(
      Clock::duration(devlink::getLittleEndian<int64_t>(message + devlink::Command::kSize + 8)));
  return std::chrono::duration<double, std::milli>(Clock::now() - due).count();
}

double percentile(std::vector<double> values, double p) {
  // -1 marks a run without samples, which no real latency can be mistaken for.
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  // With 2000 samples, p = 0.50 picks index 1000. The cap matters when p is 1, which would
  // otherwise index one past the end.
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// Paced messages when `paced`, else as fast as the transport takes them, for `duration`.
template <class Send>
void sendStream(Send send, bool paced, Clock::duration duration, std::atomic<bool>& stop) {
  const auto start = Clock::now();
  for (uint64_t i = 0; !stop && Clock::now() - start < duration; ++i) {
    // Counted from the start rather than from the last send, so delays do not add up: message 50
    // is due 1 s in, however late message 49 left.
    auto due = start + i * std::chrono::microseconds(1000000 / kMessagesPerSecond);
    if (paced) {
      std::this_thread::sleep_until(due);
    } else {
      due = Clock::now();
    }
    if (!send(stampedMessage(i, due))) return;
  }
}

// Latencies are in milliseconds, in order of arrival; bytes include the message headers for both
// transports.
struct Result {
  std::vector<double> latencies;
  size_t bytes = 0;
};

// One P2P session over the emulated link: two rendezvous servers, a device, a client.
struct P2PPair {
  std::unique_ptr<devsim::RendezvousServer> servers[2];
  std::unique_ptr<devsim::P2PDevice> device;
  devlink::P2PSession client;

  bool open() {
    // The servers start before the device because it is built with their endpoints.
    wire->inB([&] {
      for (auto& server : servers) {
        server = std::make_unique<devsim::RendezvousServer>();  // its socket opens in B
        server->start(TunWire::kAddressB, 0);
      }
      device = std::make_unique<devsim::P2PDevice>(
          devsim::P2PDevice::Options{kUid, TunWire::kAddressB, false},
          std::vector<devlink::UdpEndpoint>{servers[0]->endpoint(), servers[1]->endpoint()});
      device->start();
    });
    const auto entry = [](const devlink::UdpEndpoint& e) {
      return "{\"IP\":\"" + e.ipText() + "\",\"Port\":\"" + std::to_string(e.port) + "\"}";
    };
    client.init("[" + entry(servers[0]->endpoint()) + "," + entry(servers[1]->endpoint()) + "]");
    // A lossy link can defeat a single attempt, so the connection gets five.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (client.connect(kUid) == 0) return true;
    }
    return false;
  }
};

Result measureKcp(bool paced, Clock::duration duration) {
  P2PPair pair;
  Result result;
  // An empty result shows up in the counters as percentiles of -1 and 0 bytes.
  if (!pair.open()) return result;
  std::atomic<bool> stop{false};
  auto& device = pair.device->session();
  std::thread sender([&] {
    sendStream(
        [&](const std::vector<uint8_t>& m) {
          // The channel refuses while more than 4 segments wait: retry as a device would.
          while (!stop) {
            const int r =
                device.write(devlink::P2PChannelKcp2, reinterpret_cast<const char*>(m.data()),
                             static_cast<unsigned>(m.size()));
            if (r == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          return false;
        },
        paced, duration, stop);
  });
  std::vector<char> buffer(64 * 1024);
  // Reading goes on for a second after the sender's time is up, so that messages still in flight
  // are counted.
  const auto end = Clock::now() + duration + std::chrono::seconds(1);
  while (Clock::now() < end) {
    const int n = pair.client.read(devlink::P2PChannelKcp2, buffer.data(),
                                   static_cast<int>(buffer.size()), 5);
    if (n <= 0) continue;
    result.latencies.push_back(latencyOf(reinterpret_cast<const uint8_t*>(buffer.data())));
    result.bytes += static_cast<size_t>(n);
  }
  // Set before the join, since the sender may be retrying a refused write and leaves that loop
  // only on success or on stop.
  stop = true;
  sender.join();
  pair.client.close();
  return result;
}

Result measureTcp(bool paced, Clock::duration duration) {
  Result result;
  int listener = -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, TunWire::kAddressB, &address.sin_addr);
  socklen_t length = sizeof address;
  // The port is left at 0, so the kernel picks a free one and getsockname writes it into address
  // for the connect below.
  wire->inB([&] {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  });
  // Opened outside inB, unlike the listener, so the traffic has to cross the emulated link.
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(client);
    ::close(listener);
    return result;
  }
  const int server = ::accept(listener, nullptr, nullptr);
  // Without this, Nagle's algorithm could hold back small writes until earlier data is
  // acknowledged, adding delay to the paced run.
  const int one = 1;
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A 100 ms limit on recv lets the loop check its end time even when nothing arrives.
  timeval timeout{0, 100000};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

  std::atomic<bool> stop{false};
  std::thread sender([&] {
    sendStream(
        [&](const std::vector<uint8_t>& m) {
          return ::send(server, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
        },
        paced, duration, stop);
  });
  std::vector<uint8_t> stream;
  std::vector<uint8_t> chunk(64 * 1024);
  const auto end = Clock::now() + duration + std::chrono::seconds(1);
  while (Clock::now() < end) {
    const auto n = ::recv(client, chunk.data(), chunk.size(), 0);
    if (n <= 0) continue;
    stream.insert(stream.end(), chunk.begin(), chunk.begin() + n);
    size_t at = 0;
    // TCP keeps no message boundaries, so the length at offset 4 of each header finds the next
    // one. If two and a half messages have arrived, two are sampled and the half stays in stream
    // for the next recv.
    while (stream.size() - at >= devlink::Command::kSize) {
      const auto len = devlink::getLittleEndian<int32_t>(stream.data() + at + 4);
      const size_t whole = devlink::Command::kSize + static_cast<size_t>(len);
      if (stream.size() - at < whole) break;
      result.latencies.push_back(latencyOf(stream.data() + at));
      result.bytes += whole;
      at += whole;
    }
    stream.erase(stream.begin(), stream.begin() + static_cast<long>(at));
  }
  // The shutdown after this wakes a sender blocked in send, which a flag alone cannot do; the join
  // would otherwise wait on it.
  stop = true;
  ::shutdown(server, SHUT_RDWR);
  sender.join();
  ::close(server);
  ::close(client);
  ::close(listener);
  return result;
}

void report(benchmark::State& state, const std::string& prefix, const Result& result) {
  state.counters[prefix + "_p50_ms"] = percentile(result.latencies, 0.50);
  state.counters[prefix + "_p95_ms"] = percentile(result.latencies, 0.95);
  state.counters[prefix + "_p99_ms"] = percentile(result.latencies, 0.99);
}

// Both streams run at the same time over the same link, so a stall of the machine hits both.
void Latency(benchmark::State& state) {
  if (!setLoss(static_cast<int>(state.range(0)))) {
    state.SkipWithError("needs root for network namespaces and TUN devices");
    return;
  }
  for (auto _ : state) {
    auto tcp = std::async(std::launch::async, [] { return measureTcp(true, kLatencyRun); });
    const auto kcp = measureKcp(true, kLatencyRun);
    const auto tcpResult = tcp.get();
    report(state, "tcp", tcpResult);
    report(state, "kcp", kcp);
    state.counters["kcp_delivered"] = static_cast<double>(kcp.latencies.size());
    state.counters["tcp_delivered"] = static_cast<double>(tcpResult.latencies.size());
    state.counters["p99_kcp_vs_tcp"] = state.counters["kcp_p99_ms"] / state.counters["tcp_p99_ms"];
  }
}

void Goodput(benchmark::State& state) {
  if (!setLoss(static_cast<int>(state.range(0)))) {
    state.SkipWithError("needs root for network namespaces and TUN devices");
    return;
  }
  const double seconds = std::chrono::duration<double>(kGoodputRun).count();
  for (auto _ : state) {
    // Run in turn, because two unpaced streams would compete for the same link.
    const auto tcp = measureTcp(false, kGoodputRun);
    const auto kcp = measureKcp(false, kGoodputRun);
    state.counters["tcp_KBps"] = static_cast<double>(tcp.bytes) / 1024.0 / seconds;
    state.counters["kcp_KBps"] = static_cast<double>(kcp.bytes) / 1024.0 / seconds;
    state.counters["kcp_vs_tcp"] = state.counters["kcp_KBps"] / state.counters["tcp_KBps"];
  }
}

// The argument is the loss in percent. One iteration already lasts over 40 s, so the spread comes
// from three repetitions.
BENCHMARK(Latency)->Arg(0)->Arg(5)->Arg(20)->Iterations(1)->Repetitions(3)->Unit(
    benchmark::kSecond);
BENCHMARK(Goodput)->Arg(0)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Every thread of the run (both ends, the link, the measuring) inherits a real-time
  // priority, so other work on a shared machine does not show up as link latency.
  const sched_param realtime{10};
  // Comes before the link opens, since threads inherit the policy at their creation.
  sched_setscheduler(0, SCHED_FIFO, &realtime);
  TunWire link;
  // If opening fails, wire stays null and each benchmark reports an error instead of running.
  if (link.open()) wire = &link;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

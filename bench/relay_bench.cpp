// Command round trip and frame throughput through the relay session against the simulated
// relay on loopback, each next to a plain Asio socket pair doing the same exchange.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/relay_session.h"
#include "platform/dlog.h"
#include "relay_server.h"
#include "wire/command.h"
#include "world.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace devlink;

// Measures the relay session and a plain socket pair on the same two exchanges: a small request
// with its reply, and rounds of 500 frames. On the relay side a worker thread runs the session and
// counts its events, while the benchmark thread sends, raises its expected total and sleeps until
// the count gets there. On the plain side a helper thread plays the server with blocking reads and
// writes. Each helper thread has to be stopped and joined before the state it uses goes away.
constexpr const char* kUid = "PLBENCH0000000000001";
constexpr const char* kToken = "bench-token";

// A world with one device and a registered relay session that counts what arrives.
class RelayFixture {
 public:
  RelayFixture() {
    devsim::World::Options options;
    options.caFile = dir_.filePath("ca.pem").toStdString();
    world_ = std::make_unique<devsim::World>(options);
    world_->devices().add(kUid, kToken);
    world_->start();
    session_ = RelaySession::create({"127.0.0.1", world_->relayPort()}, kUid, kToken,
                                    [this](const LinkEvent&) {
                                      // Wakes the waiter only once its target is reached.
                                      if (++events_ < target_) return;
                                      // Taking the mutex before notifying closes the gap between
                                      // the waiter's check and its sleep; without it the wake-up
                                      // could fall in that gap and be lost. Below the target the
                                      // callback touches only atomics: going from 1 event to a
                                      // target of 501, the first 499 frames return early and the
                                      // 500th gets here.
                                      std::lock_guard lock(mutex_);
                                      changed_.notify_all();
                                    });
    // Started in the constructor body, when all the members the callback uses already exist. The
    // lambda's own shared_ptr keeps the session alive while run() is executing.
    worker_ = std::thread([s = session_] { s->run(); });
    waitForEvents(1);
  }
  ~RelayFixture() {
    // The callback uses this object's mutex, condition and counters, so the worker must have ended
    // before the members are destroyed.
    session_->stop();
    worker_.join();
  }
  void waitForEvents(long n) {
    // Stored before the count is checked: either the callback sees the new target and notifies, or
    // the check below already sees the callback's increment.
    target_ = n;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return events_ >= n; });
  }
  long events() const { return events_; }
  RelaySession& session() { return *session_; }
  devsim::World& world() { return *world_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<devsim::World> world_;
  std::shared_ptr<RelaySession> session_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<long> events_{0};
  std::atomic<long> target_{1};
};

// Two connected sockets on loopback; the server end is served by its own thread.
struct SocketPair {
  asio::io_context io;
  tcp::socket client{io}, server{io};
  SocketPair() {
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    // Connecting before accept() works on one thread because the acceptor is already listening and
    // the system completes the connection from its backlog. Port 0 lets the system pick a free
    // port.
    client.connect(acceptor.local_endpoint());
    acceptor.accept(server);
    // Sends small messages at once instead of holding them back to be merged, which would distort
    // the round trip.
    client.set_option(tcp::no_delay(true));
    server.set_option(tcp::no_delay(true));
  }
};

void RelayCommandRoundTrip(benchmark::State& state) {
  RelayFixture relay;
  long expected = relay.events();
  for (auto _ : state) {
    relay.session().send(CommandCodeGetBattery);
    relay.waitForEvents(++expected);
  }
}
BENCHMARK(RelayCommandRoundTrip)->UseRealTime();

void PlainSocketRoundTrip(benchmark::State& state) {
  SocketPair pair;
  std::thread echo([&] {
    uint8_t request[8];
    const auto reply = encodeMessage(CommandCodeGetBatteryReply, std::vector<uint8_t>{80});
    boost::system::error_code ec;
    // Each read blocks until all 8 header bytes are in. The client's shutdown makes it fail, which
    // ends the loop and lets join() return.
    while (asio::read(pair.server, asio::buffer(request), ec), !ec) {
      asio::write(pair.server, asio::buffer(reply), ec);
    }
  });
  const auto request = encodeMessage(CommandCodeGetBattery);
  // An 8-byte header and one payload byte; a larger buffer would leave the read waiting for bytes
  // that are not sent.
  uint8_t reply[9];
  for (auto _ : state) {
    asio::write(pair.client, asio::buffer(request));
    asio::read(pair.client, asio::buffer(reply));
  }
  pair.client.shutdown(tcp::socket::shutdown_both);
  echo.join();
}
BENCHMARK(PlainSocketRoundTrip)->UseRealTime();

constexpr int kFramesPerRound = 500;

// The same bytes as the plain pair: one round of messages written by the server in one go.
std::vector<uint8_t> frameRound(std::size_t frameSize) {
  const auto message =
      encodeMessage(CommandCodeRelayH264Frame, std::vector<uint8_t>(frameSize, 0x42));
  std::vector<uint8_t> round;
  for (int i = 0; i < kFramesPerRound; ++i)
    round.insert(round.end(), message.begin(), message.end());
  return round;
}

void RelayFrameThroughput(benchmark::State& state) {
  RelayFixture relay;
  const auto round = frameRound(static_cast<std::size_t>(state.range(0)));
  long expected = relay.events();
  for (auto _ : state) {
    relay.world().relay().sendRaw(kUid, round);
    // Counts one event per frame, so the total grows by 500 a round.
    expected += kFramesPerRound;
    relay.waitForEvents(expected);
  }
  // Counts payload only: at 1200 bytes a round is 600,000 bytes here, though 604,000 are sent with
  // the headers.
  state.SetBytesProcessed(state.iterations() * kFramesPerRound * state.range(0));
}
BENCHMARK(RelayFrameThroughput)->Arg(1200)->Arg(16000)->UseRealTime();

void PlainSocketFrameThroughput(benchmark::State& state) {
  SocketPair pair;
  const auto round = frameRound(static_cast<std::size_t>(state.range(0)));
  std::mutex m;
  std::condition_variable cv;
  long rounds = 0;
  bool done = false;
  // Writing needs its own thread: a round of 16000-byte frames is about 8 MB, and a blocking write
  // of that on the reading thread could fill the socket buffers with nobody left to drain them.
  std::thread sender([&] {
    long sent = 0;
    for (;;) {
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done || rounds > sent; });
        if (done) return;
      }
      ++sent;
      asio::write(pair.server, asio::buffer(round));
    }
  });
  uint8_t header[8];
  std::vector<uint8_t> body(100000);
  for (auto _ : state) {
    {
      std::lock_guard lock(m);
      ++rounds;
    }
    cv.notify_all();
    for (int i = 0; i < kFramesPerRound; ++i) {
      asio::read(pair.client, asio::buffer(header));
      const Command h = Command::decode(header);
      asio::read(pair.client, asio::buffer(body.data(), static_cast<std::size_t>(h.len)));
    }
  }
  {
    // Set only after the last round has been read in full, so the sender has no unread data to
    // block on.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  sender.join();
  state.SetBytesProcessed(state.iterations() * kFramesPerRound * state.range(0));
}
BENCHMARK(PlainSocketFrameThroughput)->Arg(1200)->Arg(16000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  platform::setLogSink([](const std::string&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

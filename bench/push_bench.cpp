// A push from the simulated push service to the app's delegate, over the TLS WebSocket on
// loopback, next to a bare round trip of a frame through the same service's echo.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <functional>

#include "local_world.h"
#include "platform/tls_trust.h"
#include "push_server.h"
#include "shell/web_socket_push_service.h"

namespace {

// Times two exchanges with one shared simulated world and reports the median and 99th percentile
// of each. PushToDelegate waits for its channel to connect, then delivers pushes one by one,
// spinning the event loop until the delegate's counter moves. BareEchoRoundTrip does the same with
// a raw socket and a counter of text frames. A push crosses the socket once, an echo twice. The
// home directory and the application must be set up before the world is first used, as main does.
constexpr int kSamples = 300;

// Pumps events on the calling thread, because a blocking wait would keep the socket events there
// from being handled. The condition is tested before the clock, so one met during the last pass
// still returns true.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
  }
  return true;
}

// Rounds to the nearest index of a sorted copy, leaving the caller's order alone: with 300 samples
// p50 reads index 150 and p99 index 296 (296.51 cut down). The empty case returns early because
// size() - 1 would wrap around.
double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5))];
}

void report(benchmark::State& state, const std::vector<double>& us) {
  state.counters["p50_us"] = percentile(us, 0.5);
  state.counters["p99_us"] = percentile(us, 0.99);
  state.counters["samples"] = double(us.size());
}

devsim::World& world() {
  static auto* world = new devsim::LocalWorld;
  return **world;
}

class Arrivals : public PushServiceDelegate {
 public:
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    if (kind == PushKind::Remote) remoteToken = PushService::tokenText(token).toStdString();
  }
  void didReceivePush(PushKind, const QVariantMap&) override { ++count; }
  std::string remoteToken;
  int count = 0;
};

void PushToDelegate(benchmark::State& state) {
  auto arrivals = std::make_shared<Arrivals>();
  WebSocketPushService service(QUrl(QString::fromStdString(world().pushUrl())),
                               std::make_shared<MainQueueClock>());
  service.setDelegate(arrivals);
  service.start();
  if (!spinUntil([&] { return service.connected(); })) return state.SkipWithError("no channel");
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      // Read before the delivery, so a push that lands before the wait begins still counts as new.
      const int before = arrivals->count;
      const auto start = std::chrono::steady_clock::now();
      world().pushServer().deliver("remote", arrivals->remoteToken,
                                   R"({"type":0,"aps":{"name":"Front door","message":"Motion"}})");
      spinUntil([&] { return arrivals->count > before; });
      us.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  report(state, us);
}
// One iteration already holds 300 pushes, so the printed time is for the whole batch and the
// counters give the time per push.
BENCHMARK(PushToDelegate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BareEchoRoundTrip(benchmark::State& state) {
  const QUrl url(QString::fromStdString(world().pushUrl()));
  QWebSocket socket;
  socket.setSslConfiguration(platform::sslConfigurationFor(url));
  int echoes = 0;
  QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString&) { ++echoes; });
  socket.open(url);
  if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
    return state.SkipWithError("no socket");
  // Built ahead of the loop to keep the JSON encoding out of the samples. The inner JSON is a
  // string value, so it travels escaped inside the outer object.
  const QString frame = QString::fromUtf8(
      QJsonDocument(QJsonObject{{"echo", R"({"type":0,"aps":{"name":"Front door"}})"}})
          .toJson(QJsonDocument::Compact));
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      const int before = echoes;
      const auto start = std::chrono::steady_clock::now();
      socket.sendTextMessage(frame);
      spinUntil([&] { return echoes > before; });
      us.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  report(state, us);
}
BENCHMARK(BareEchoRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  QCoreApplication app(argc, argv);
  world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // _Exit runs no destructors and need not flush streams, so buffered results are written out
  // first.
  std::fflush(nullptr);
  std::_Exit(0);
}

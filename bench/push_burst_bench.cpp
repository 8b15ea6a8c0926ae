// A burst of 300 pushes from the simulated push service, all sent at once: the main thread's
// CPU time per push until the newest is in front (tips: its alert over the window; rings: its
// call on the desktop call screen, fake notifications), and the most the resident memory grew
// over a burst. Baseline: the same burst into a
// delegate that only counts, which is what the channel itself costs the main thread. Run it
// under scripts/test-env.sh (the call screen plays its ring on the sound server).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "stages/push_road.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

constexpr int kBurst = 300;

double residentMb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The channel keeps its tokens in the home: a temporary one, before the channel is made.
struct TemporaryHome {
  TemporaryHome() { platform::testing::useTemporaryHome(); }
};

struct Stage : TemporaryHome, stages::PushRoadStage<stages::PushRoad> {
  const bool started = start();
};

Stage& stage() {
  static auto* made = new Stage;
  return *made;
}

enum class Kind { Tips, Rings };

void Burst(benchmark::State& state, Kind kind, bool handled) {
  Stage& s = stage();
  s.app->handled = handled;
  double cpuMs = 0;
  double wallMs = 0;
  double rssGrowthMb = 0;
  if (!s.started) return state.SkipWithError("the push channel did not come up");
  for (auto _ : state) {
    if (!s.clear()) return state.SkipWithError("the last burst did not end");
    const int before = s.app->received;
    s.world->pushServer().stall();
    QUuid last;
    for (int i = 0; i < kBurst; ++i) {
      if (kind == Kind::Tips) {
        s.world->pushServer().deliver("remote", s.app->remoteToken, Stage::tip(i));
      } else {
        last = QUuid::createUuid();
        s.world->pushServer().deliver("voip", s.app->voipToken, Stage::ring(last));
      }
    }
    const QString lastTip = QStringLiteral("tip %1").arg(kBurst - 1);
    const double rss0 = residentMb();
    const double cpu0 = threadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    s.world->pushServer().release();
    const bool settled = waitUntil(
                             [&] {
                               if (s.app->received < before + kBurst) return false;
                               if (!handled) return true;
                               return kind == Kind::Tips
                                          ? s.alertShown() == lastTip
                                          : s.app->calls->uuid() == last && s.app->calls->isIdle();
                             },
                             300000) &&
                         drainMainQueue();
    cpuMs += threadCpuMs() - cpu0;
    wallMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    rssGrowthMb = std::max(rssGrowthMb, residentMb() - rss0);
    if (!settled) return state.SkipWithError("the burst did not settle");
  }
  const double bursts = double(state.iterations());
  state.counters["main_us_per_push"] = cpuMs * 1e3 / bursts / kBurst;
  state.counters["main_ms_per_burst"] = cpuMs / bursts;
  state.counters["wall_ms_per_burst"] = wallMs / bursts;
  state.counters["rss_growth_mb"] = rssGrowthMb;
}

void TipsBurst(benchmark::State& state) { Burst(state, Kind::Tips, true); }
void RingsBurst(benchmark::State& state) { Burst(state, Kind::Rings, true); }
void ChannelOnlyBurst(benchmark::State& state) { Burst(state, Kind::Tips, false); }
BENCHMARK(ChannelOnlyBurst)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TipsBurst)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RingsBurst)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

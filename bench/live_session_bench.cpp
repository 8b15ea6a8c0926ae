// The live session against the simulated world in process, on loopback, driven alone (no
// screen), with its pictures in a view of the live screen's picture size alone in a window on
// the X display and sound on PulseAudio (run it under scripts/test-env.sh).
// - Appear to first picture: the session started until its first picture is on screen
//   (frameSwapped), against the bare road: the same calls back to back (token request, relay
//   connect and 20, the device's 9, P2P connect, read and parse until the first frame decodes).
//   The road's steps, as the session and the P2P library tell them, are printed as a table:
//   each step's time from the one before and from the start (p50, p90), and the network's
//   floor for it (round trips of the protocol times the round trip).
// - Frame latency: a frame's time (stamped by the device as it sends it) to that picture on
//   screen, against decoding the same kind of frame and drawing it in the same view alone.
// Each figure is a distribution (p50, p90/p99 in ms) over the samples of its run.
// With --round_trip_ms=N (root) the world runs in a second network namespace behind a wire
// that delays every packet by N/2 ms each way (tun_wire.h), and the app reaches it over that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "device_picture.h"
#include "device_streamer.h"
#include "devices/device_model.h"
#include "link/live_room_connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "link/p2p_session.h"
#include "live/device_access_token_request.h"
#include "live/session/live_session.h"
#include "live/session/live_stream_reader.h"
#include "media/device_process_door_bell_data.h"
#include "media/h264_decoder.h"
#include "media/view/eagl_view.h"
#include "p2p_device.h"
#include "platform/testing/wait.h"
#include "relay_server.h"
#include "stages/live_stage.h"
#include "stages/viewed_session.h"
#include "test_pattern_encoder.h"
#include "tun_wire.h"
#include "wire/command.h"
#include "world.h"

namespace {

constexpr int kSessions = 50;
int roundTripMs = 0;

using Clock = std::chrono::steady_clock;
using live::testing::doorbellModel;
using platform::testing::waitUntil;

// The world the app talks to: in process on loopback, or behind the delaying wire.
devsim::World* theWorld = nullptr;
devsim::World& world() { return *theWorld; }

uint64_t wallClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
  return samples[index];
}

void report(benchmark::State& state, const std::vector<double>& ms, double high) {
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters[high == 0.9 ? "p90_ms" : "p99_ms"] = percentile(ms, high);
  state.counters["samples"] = double(ms.size());
}

live::testing::ViewedSession& bench() {
  static auto* shared = new live::testing::ViewedSession(live::LiveEngines::ofProcess());
  return *shared;
}

void endSession() {
  if (!bench().stop()) std::fprintf(stderr, "live_session_bench: session did not end\n");
}

// Runs `body` on the main loop while the screen's view draws; calls onSwap after every frame on
// screen. The connection is made once the view exists (on the first session).
QMetaObject::Connection swapConnection;
std::function<void()> onSwap;
void watchSwaps() {
  if (swapConnection) return;
  swapConnection = QObject::connect(&bench().view, &media::EAGLView::frameSwapped, [] {
    if (onSwap) onSwap();
  });
}

// One row of the road's table: a step as the session or the P2P library tells it, and the round
// trips the network needs for it after the step before.
struct RoadRow {
  const char* name;
  double roundTrips;
};

// Round trips of the stream channel's window for the first key frame: the device queues at most
// five segments (two per 1,400-byte message), so each further three messages wait for an ack.
double keyFrameRoundTrips() {
  devsim::TestPatternEncoder encoder({});
  const double messages = std::ceil(double(encoder.next().bytes.size()) / (1400 - 8));
  return std::ceil(messages / 3) - 1;
}

// The steps in road order; the session's own and, inside the P2P connect, the library's.
enum Row : int {
  kTokenArrived,
  kRelayConnecting,
  kRelayRegistered,
  kStreamAnswered,
  kP2PReady,
  kP2PConnecting,
  kConnectRequested,
  kConnectAnswered,
  kPunched,
  kLinkUp,
  kP2PConnected,
  kFirstStreamBytes,
  kFirstKeyFrame,
  kFirstDecode,
  kFirstDraw,
  kOnScreen,
  kRows
};

std::vector<RoadRow> roadRows() {
  return {
      {"token request (HTTPS GET, connection kept)", 1},
      {"main: relay connect called", 0},
      {"relay: TCP connect, 10001 and its answer", 2},
      {"relay: 20 -> 22", 1},
      {"relay: the device's 9 (sent behind 22)", 0},
      {"P2P connect starts on its queue", 0},
      {"P2P: first connect request sent", 0},
      {"P2P: rendezvous answers (candidates)", 1},
      {"P2P: first punch probes sent", 0},
      {"P2P: first handshake, link up", 1},
      {"P2P connect returns", 0},
      {"first stream bytes read", 0},
      {"first key frame whole", keyFrameRoundTrips()},
      {"first decode", 0},
      {"first draw handed to the view", 0},
      {"on screen (frameSwapped)", 0},
  };
}

// The times of one road's steps, nanoseconds on the steady clock; 0 for a step not seen.
using RoadTimes = std::array<std::atomic<int64_t>, kRows>;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Fills `times` from the session's and the P2P library's steps while it lives.
class RoadWatch {
 public:
  explicit RoadWatch(RoadTimes& times) : times_(times) {
    for (auto& t : times_) t = 0;
    connection_ = QObject::connect(
        bench().session.get(), &live::LiveSession::roadStep, bench().session.get(),
        [this](live::RoadStep step, qint64 ns) {
          if (const int row = rowOf(step); row >= 0) times_[size_t(row)] = ns;
        },
        Qt::DirectConnection);
    devlink::P2PSession::shared().setStageObserver([this](devlink::P2PConnectStage stage) {
      static constexpr Row rows[] = {kConnectRequested, kConnectAnswered, kPunched, kLinkUp};
      times_[size_t(rows[size_t(stage)])] = steadyNs();
    });
  }
  ~RoadWatch() {
    QObject::disconnect(connection_);
    devlink::P2PSession::shared().setStageObserver({});
  }

 private:
  static int rowOf(live::RoadStep step) {
    switch (step) {
      case live::RoadStep::TokenArrived:
        return kTokenArrived;
      case live::RoadStep::RelayConnecting:
        return kRelayConnecting;
      case live::RoadStep::RelayRegistered:
        return kRelayRegistered;
      case live::RoadStep::StreamAnswered:
        return kStreamAnswered;
      case live::RoadStep::P2PReady:
        return kP2PReady;
      case live::RoadStep::P2PConnecting:
        return kP2PConnecting;
      case live::RoadStep::P2PConnected:
        return kP2PConnected;
      case live::RoadStep::FirstStreamBytes:
        return kFirstStreamBytes;
      case live::RoadStep::FirstKeyFrame:
        return kFirstKeyFrame;
      case live::RoadStep::FirstDecode:
        return kFirstDecode;
      case live::RoadStep::FirstDraw:
        return kFirstDraw;
      default:
        return -1;
    }
  }

  RoadTimes& times_;
  QMetaObject::Connection connection_;
};

// The table of the road's steps over all sessions, in markdown.
void printRoadTable(const std::vector<std::array<double, kRows>>& sinceStart) {
  const auto rows = roadRows();
  std::printf("\nThe road to the first picture, %zu sessions, round trip %d ms (times in ms)\n\n",
              sinceStart.size(), roundTripMs);
  std::printf(
      "| step | step p50 | step p90 | since appear p50 | since appear p90 | network floor |\n");
  std::printf("|---|---|---|---|---|---|\n");
  double floorSum = 0;
  for (int r = 0; r < kRows; ++r) {
    std::vector<double> step, total;
    for (const auto& road : sinceStart) {
      total.push_back(road[size_t(r)]);
      step.push_back(road[size_t(r)] - (r == 0 ? 0 : road[size_t(r - 1)]));
    }
    const double trips = rows[size_t(r)].roundTrips;
    floorSum += trips;
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %g RTT = %.0f |\n", rows[size_t(r)].name,
                percentile(step, 0.5), percentile(step, 0.9), percentile(total, 0.5),
                percentile(total, 0.9), trips, trips * roundTripMs);
  }
  std::printf("| whole road, floor | | | | | %g RTT = %.0f |\n\n", floorSum,
              floorSum * roundTripMs);
  std::fflush(stdout);
}

void AppearToFirstPicture(benchmark::State& state) {
  auto& s = *bench().session;
  std::vector<double> ms;
  std::vector<std::array<double, kRows>> roads;
  RoadTimes times;
  RoadWatch watch(times);
  for (auto _ : state) {
    // The frame time is set before the picture goes to the view, so the first swap that
    // sees a new one shows this session's first picture.
    const uint64_t before = s.loops().drawnFrameTimeUs();
    bool drawn = false;
    watchSwaps();
    onSwap = [&] {
      if (drawn || s.loops().drawnFrameTimeUs() == before) return;
      drawn = true;
      times[kOnScreen] = steadyNs();
    };
    for (auto& t : times) t = 0;
    const auto start = Clock::now();
    bench().start();
    if (!waitUntil([&] { return drawn; }, 30000)) {
      state.SkipWithError("no picture");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    onSwap = nullptr;
    endSession();
    // A step not seen (a road that took another way) takes the time of the step before.
    std::array<double, kRows> road{};
    const int64_t from =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    for (int r = 0; r < kRows; ++r) {
      const int64_t t = times[size_t(r)];
      road[size_t(r)] = t ? double(t - from) / 1e6 : (r ? road[size_t(r - 1)] : 0);
    }
    roads.push_back(road);
  }
  report(state, ms, 0.9);
  printRoadTable(roads);
}
BENCHMARK(AppearToFirstPicture)
    ->Iterations(kSessions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The bare road's relay events.
class RelayEvents : public devlink::LiveRoomConnectSeverManagerDelegate {
 public:
  void didConnectToSever() override { connected = true; }
  void didConnectToDevice() override {}
  void hadDisconnectToSeverWithErrorType(int type) override { error = type; }
  void hadDisconnectToLocalDevice() override {}
  void didRevH264Data(const uint8_t*, int) override {}
  void didRevAACData(const uint8_t*, int) override {}
  void didUnlockedWithType(bool) override {}
  void didRevData(const uint8_t*, int, int type) override {
    if (type == devlink::CommandCodeP2PReady) p2pReady = true;
  }
  bool connected = false;
  bool p2pReady = false;
  int error = 0;
};

// P2P connect, then read, cut, parse and decode until the first picture comes out.
bool p2pToFirstPicture(devlink::P2PHelper& helper, const std::string& uid) {
  if (helper.P2P_Connect(uid) < 0) return false;
  media::DeviceProcessDoorBellData parser;
  parser.m_hasKeyFrame = 0;
  media::QvH264Decoder decoder;
  auto yuv = media::YuvPictureBuffer::make();
  bool decoded = false;
  parser.m_frameCallback = [&](const unsigned char* data, int len, int type) {
    int w = 0, h = 0, key = 0;
    if (type == 0 && !decoded) decoded = decoder.decodeH264Data(data, yuv.get(), w, h, len, 1, key);
  };
  live::LiveStreamReader reader;
  std::vector<char> buffer(1400);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!decoded && Clock::now() < deadline) {
    const int count = helper.P2P_ReadDataTo(buffer);
    if (count <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    reader.feed({reinterpret_cast<const uint8_t*>(buffer.data()), size_t(count)},
                [&](const devlink::Command& header, std::span<const uint8_t> payload) {
                  parser.handleFrameStream(&header, payload.data());
                });
  }
  return decoded;
}

void BareRoad(benchmark::State& state) {
  auto helper = bench().session->p2pHelper();
  std::vector<double> ms;
  for (auto _ : state) {
    const auto model = doorbellModel();
    const auto start = Clock::now();
    bool tokenArrived = false;
    live::getDeviceAccessToken(
        model, [] { return true; },
        [&](bool, const std::optional<QString>&) { tokenArrived = true; });
    auto manager = std::make_shared<devlink::LiveRoomConnectSeverManager>();
    auto events = std::make_shared<RelayEvents>();
    bool ok = waitUntil([&] { return tokenArrived; }, 30000);
    if (ok) {
      manager->connectSever(model->uuid.toStdString(), model->deviceAccessToken.toStdString(),
                            true);
      manager->setDelegate(events);
      ok =
          waitUntil([&] { return events->connected || events->error; }, 30000) && events->connected;
    }
    if (ok) {
      manager->startRevVideoAndAudioData();
      ok = waitUntil([&] { return events->p2pReady || events->error; }, 30000) && events->p2pReady;
    }
    if (ok) {
      helper->P2P_Init();
      auto picture = std::async(std::launch::async, [&] {
        return p2pToFirstPicture(*helper, model->uuid.toStdString());
      });
      waitUntil(
          [&] { return picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
          60000);
      ok = picture.get();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    helper->P2P_Close();
    manager->stopRevVideoAndAudioData();
    manager->disconnectSever();
    manager->close();
    if (!ok) {
      state.SkipWithError("the bare road did not reach a picture");
      break;
    }
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    waitUntil([] { return world().relay().openConnections() == 0; }, 30000);
  }
  report(state, ms, 0.9);
}
BENCHMARK(BareRoad)->Iterations(kSessions)->UseManualTime()->Unit(benchmark::kMillisecond);

// Per thread name, summed over the process's threads of that name: voluntary context switches
// and CPU seconds.
struct ThreadFigures {
  long switches = 0;
  double cpuSeconds = 0;
};
std::map<std::string, ThreadFigures> figuresByThread() {
  std::map<std::string, ThreadFigures> figures;
  const double ticks = double(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    auto& f = figures[name];
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      constexpr std::string_view kKey = "voluntary_ctxt_switches:";
      if (line.rfind(kKey, 0) == 0) f.switches += std::atol(line.c_str() + kKey.size());
    }
    // utime and stime are the 14th and 15th fields, after the name in parentheses.
    std::ifstream statFile(task.path() / "stat");
    std::string stat;
    std::getline(statFile, stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 13; ++i) fields >> field;
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    f.cpuSeconds += double(utime + stime) / ticks;
  }
  return figures;
}

double loopsCpuSeconds(const std::map<std::string, ThreadFigures>& figures) {
  double cpu = 0;
  for (const char* loop : {"live read", "live display"}) {
    if (auto it = figures.find(loop); it != figures.end()) cpu += it->second.cpuSeconds;
  }
  return cpu;
}

// One session streaming for state.range(0) seconds: every frame on screen gives a sample.
void FrameTimeToDrawn(benchmark::State& state) {
  auto& s = *bench().session;
  std::vector<double> ms;
  std::vector<double> intervals;
  // The same after the stream's first second, when the connect's own effects are over.
  std::vector<double> settledMs, settledIntervals;
  double loopsCpu = 0;
  for (auto _ : state) {
    watchSwaps();
    bench().start();
    uint64_t lastTime = 0;
    double lastSwapMs = -1;
    double firstSwapMs = -1;
    QElapsedTimer streaming;
    streaming.start();
    onSwap = [&] {
      const uint64_t frameTime = s.loops().drawnFrameTimeUs();
      if (frameTime == 0 || frameTime == lastTime) return;
      lastTime = frameTime;
      const double latency = double(wallClockUs() - frameTime) / 1000;
      ms.push_back(latency);
      const double now = double(streaming.nsecsElapsed()) / 1e6;
      if (firstSwapMs < 0) firstSwapMs = now;
      const bool settled = now - firstSwapMs > 1000;
      if (settled) settledMs.push_back(latency);
      if (lastSwapMs >= 0) intervals.push_back(now - lastSwapMs);
      if (lastSwapMs >= 0 && settled) settledIntervals.push_back(now - lastSwapMs);
      lastSwapMs = now;
    };
    const double cpuBefore = loopsCpuSeconds(figuresByThread());
    while (streaming.elapsed() < state.range(0) * 1000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    loopsCpu += loopsCpuSeconds(figuresByThread()) - cpuBefore;
    onSwap = nullptr;
    endSession();
  }
  report(state, ms, 0.99);
  // CPU seconds per minute of stream of the read and display loops (decoding included).
  state.counters["loops_cpu_s_per_minute"] =
      loopsCpu * 60 / double(state.range(0) * state.iterations());
  // Smoothness: the time between two new pictures on screen.
  state.counters["interval_p50_ms"] = percentile(intervals, 0.5);
  state.counters["interval_p99_ms"] = percentile(intervals, 0.99);
  state.counters["settled_p99_ms"] = percentile(settledMs, 0.99);
  state.counters["settled_interval_p99_ms"] = percentile(settledIntervals, 0.99);
}
BENCHMARK(FrameTimeToDrawn)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// A session whose device sends nothing for 5 s: the wake-ups per second of the read and the
// display loops (their threads' voluntary context switches), and of the whole process, which
// holds the simulated world too. Baseline: the same figures over 5 s before the screen opens.
void IdleWakeups(benchmark::State& state) {
  auto& s = *bench().session;
  auto* streamer = world().p2pDevice(live::testing::kDoorbell)->streamer();
  auto idle = [](int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
  };
  auto total = [](const std::map<std::string, ThreadFigures>& figures) {
    long sum = 0;
    for (const auto& [name, f] : figures) sum += f.switches;
    return sum;
  };
  constexpr int kQuietMs = 5000;
  for (auto _ : state) {
    const auto before = figuresByThread();
    idle(kQuietMs);
    state.counters["process_without_session_per_s"] =
        double(total(figuresByThread()) - total(before)) * 1000 / kQuietMs;
    const uint64_t shown = s.loops().drawnFrameTimeUs();
    bench().start();
    if (!waitUntil([&] { return s.loops().drawnFrameTimeUs() != shown; }, 30000)) {
      state.SkipWithError("no picture");
      break;
    }
    devsim::StreamSettings quiet;
    quiet.stalled = true;
    streamer->setSettings(quiet);
    idle(1000);  // what was on its way is drawn
    const auto from = figuresByThread();
    idle(kQuietMs);
    const auto to = figuresByThread();
    streamer->setSettings({});
    for (const char* loop : {"live read", "live display"}) {
      state.counters[std::string(loop) + "_per_s"] =
          double(to.at(loop).switches - from.at(loop).switches) * 1000 / kQuietMs;
    }
    state.counters["process_per_s"] = double(total(to) - total(from)) * 1000 / kQuietMs;
    endSession();
  }
}
BENCHMARK(IdleWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same kind of frames decoded into the view's buffer and drawn, one after the other.
void DecodeAndDrawAlone(benchmark::State& state) {
  media::EAGLView view;
  view.setAllowSetScreen(true);
  view.resize(640, 360);
  int swapped = 0;
  QObject::connect(&view, &media::EAGLView::frameSwapped, [&] { ++swapped; });
  view.show();
  waitUntil([&] { return swapped >= 1; }, 30000);
  devsim::TestPatternEncoder::Options options;
  devsim::TestPatternEncoder encoder(options);
  std::vector<devsim::EncodedFrame> frames;
  for (int64_t i = 0; i < state.max_iterations; ++i) frames.push_back(encoder.next());
  media::QvH264Decoder decoder;
  std::vector<double> ms;
  size_t next = 0;
  for (auto _ : state) {
    const auto& frame = frames[next++];
    const auto start = Clock::now();
    int w = 0, h = 0, key = 0;
    const bool made = decoder.decodeH264Data(frame.bytes.data(), view.getBuffer().get(), w, h,
                                             int(frame.bytes.size()), 1, key);
    if (made) {
      const int target = swapped + 1;
      view.showYUV(w, h);
      waitUntil([&] { return swapped >= target; }, 30000);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (made) ms.push_back(seconds * 1000);
  }
  report(state, ms, 0.99);
}
BENCHMARK(DecodeAndDrawAlone)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The soak's baseline: libavcodec alone decoding a minute of the device's stream (640 x 360,
// 15 fps, as DeviceVideoStream encodes it), one thread; the counter is CPU seconds per minute.
void BareAvcodecMinute(benchmark::State& state) {
  devsim::TestPatternEncoder encoder({});
  std::vector<devsim::EncodedFrame> frames;
  for (int i = 0; i < 60 * 15; ++i) frames.push_back(encoder.next());
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  double cpu = 0;
  for (auto _ : state) {
    timespec from{}, to{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    for (const auto& f : frames) {
      packet->data = const_cast<uint8_t*>(f.bytes.data());
      packet->size = int(f.bytes.size());
      avcodec_send_packet(context, packet);
      while (avcodec_receive_frame(context, frame) == 0) av_frame_unref(frame);
    }
    avcodec_free_context(&context);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
    cpu += double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  state.counters["cpu_s_per_minute"] = cpu / double(state.iterations());
}
BENCHMARK(BareAvcodecMinute)->Iterations(3)->Unit(benchmark::kMillisecond);

// --round_trip_ms=N, taken out of the arguments; 0 without it.
int takeRoundTripMs(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--round_trip_ms=";
  int ms = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kFlag.size()) != kFlag) continue;
    ms = std::atoi(argv[i] + kFlag.size());
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    break;
  }
  return ms;
}

// The whole world on the far side of the wire, listening on its end's address.
devsim::World* worldBehindWire(TunWire& wire, const QString& caFile) {
  devsim::World* world = nullptr;
  wire.inB([&] {
    devsim::World::Options options;
    options.caFile = caFile.toStdString();
    options.devicePicture = devsim::devicePicturePng;
    options.cloudHost = options.relayHost = options.sdCardHost = options.lanHost =
        TunWire::kAddressB;
    options.rendezvous1.host = options.rendezvous2.host = options.p2pDeviceHost =
        TunWire::kAddressB;
    world = new devsim::World(options);
    world->start();
  });
  world->applyToConfig();
  return world;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("live_session_bench: needs an X display (run it under scripts/test-env.sh)");
    return 0;
  }
  roundTripMs = takeRoundTripMs(argc, argv);
  // Before any thread starts: the app's threads and sockets live in the wire's near end.
  static TunWire wire;
  if (roundTripMs > 0) {
    if (!wire.open()) {
      std::puts("live_session_bench: --round_trip_ms needs root and /dev/net/tun");
      return 1;
    }
    wire.set(roundTripMs / 2, 0);
  }
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  theWorld = roundTripMs > 0 ? worldBehindWire(wire, home.filePath("ca.pem"))
                             : &live::testing::liveWorld();
  live::testing::signInDemoUser(world());
  bench();
  benchmark::AddCustomContext("round_trip_ms", std::to_string(roundTripMs));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Qt 6.4's PulseAudio engine may crash in the teardown of Qt's global objects: end here.
  std::fflush(nullptr);
  std::_Exit(0);
}

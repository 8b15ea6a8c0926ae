// The clip player's CPU on a 720p event clip against bare libavcodec, one run.
// - Player: the clip's screen plays the clip through to its end in real time, the pictures on
//   the X display (run it under scripts/test-env.sh), the sound into the sound server. The CPU
//   of the whole process (reader, picture thread, drawing, sound) from the screen's first show
//   to the end.
// - Baseline, in the same run: the same file demuxed with libavformat and every packet decoded
//   with libavcodec (H.264 with the player's decoder settings, AAC), nothing shown or played.
// Both figures are CPU milliseconds per second of clip; the player's counter `vs_bare` divides
// them, and `main_ms_per_clip_s` is the main thread's part of the player's.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "clip_maker.h"
#include "display_bench.h"
#include "events/play_rec_video_view_controller.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// As the devices record: 720p at 15 fps, camera-like grain, a tone on the sound track.
constexpr devsim::ClipOptions kClip{
    .seconds = 10, .width = 1280, .height = 720, .fps = 15, .grain = 6};

double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
// The main thread's share: the screen, and the drawing, which software GL does there.
double mainThreadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

const QString& clipPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath("clip.mp4");
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
      out.write(QByteArray::fromStdString(devsim::makeClip(kClip)));
    return file;
  }();
  return path;
}

double bareCpuMsPerClipSecond = 0;

// Every packet of the file through its decoder; the frames are dropped.
void decodeWholeClip(const QString& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return;
  avformat_find_stream_info(format, nullptr);
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) continue;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, par);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      context->flags |= AV_CODEC_FLAG_LOW_DELAY;
      context->thread_count = 1;
    }
    avcodec_open2(context, codec, nullptr);
    decoders[i] = context;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto drain = [&](AVCodecContext* context) {
    while (avcodec_receive_frame(context, frame) == 0) {
      benchmark::DoNotOptimize(frame->data[0]);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (AVCodecContext* context = decoders[size_t(packet->stream_index)]) {
      avcodec_send_packet(context, packet);
      drain(context);
    }
    av_packet_unref(packet);
  }
  for (AVCodecContext* context : decoders) {
    if (!context) continue;
    avcodec_send_packet(context, nullptr);
    drain(context);
    avcodec_free_context(&context);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
}

void BareDecode(benchmark::State& state) {
  const QString& path = clipPath();
  double cpuMs = 0;
  for (auto _ : state) {
    const double from = processCpuMs();
    decodeWholeClip(path);
    cpuMs += processCpuMs() - from;
  }
  bareCpuMsPerClipSecond = cpuMs / double(state.iterations()) / kClip.seconds;
  state.counters["cpu_ms_per_clip_s"] = bareCpuMsPerClipSecond;
}

void PlayerScreen(benchmark::State& state) {
  const QString& path = clipPath();
  double cpuMs = 0;
  double mainMs = 0;
  for (auto _ : state) {
    auto screen = std::make_shared<events::PlayRecVideoViewController>();
    screen->setVideoPath(path);
    const double from = processCpuMs();
    const double mainFrom = mainThreadCpuMs();
    auto window = std::make_unique<ui::Window>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
    window->show();
    bool played = platform::testing::waitUntil([&] { return screen->playerStatus(); }, 30000) &&
                  platform::testing::waitUntil([&] { return !screen->playerStatus(); },
                                               int(kClip.seconds * 1000) + 30000);
    cpuMs += processCpuMs() - from;
    mainMs += mainThreadCpuMs() - mainFrom;
    window.reset();
    screen.reset();
    if (!played) {
      state.SkipWithError("the clip did not play to its end");
      return;
    }
  }
  const double perClipSecond = cpuMs / double(state.iterations()) / kClip.seconds;
  state.counters["cpu_ms_per_clip_s"] = perClipSecond;
  state.counters["main_ms_per_clip_s"] = mainMs / double(state.iterations()) / kClip.seconds;
  if (bareCpuMsPerClipSecond > 0)
    state.counters["vs_bare"] = perClipSecond / bareCpuMsPerClipSecond;
}

BENCHMARK(BareDecode)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PlayerScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runOnDisplay(argc, argv, "clip_player_bench"); }

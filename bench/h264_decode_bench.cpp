// The live decoder (one GOP of 720p into the picture buffer) against libavcodec decoding the
// same packets directly with the same settings, one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/h264_decoder.h"
#include "test_pattern_encoder.h"

namespace {

// One GOP of 720p: the plain test pattern (grain 0), which decodes unusually cheaply, and the
// same with camera-like grain, which costs what a device's picture costs.
const std::vector<devsim::EncodedFrame>& gop(int grain) {
  static std::map<int, std::vector<devsim::EncodedFrame>> gops;
  auto& frames = gops[grain];
  if (frames.empty()) {
    devsim::TestPatternEncoder encoder({1280, 720, 15, 2, 1, grain});
    for (int i = 0; i < 30; ++i) frames.push_back(encoder.next());
  }
  return frames;
}

double decodeWithWrapper(media::YuvPictureBuffer& buffer, int grain) {
  const auto start = std::chrono::steady_clock::now();
  media::QvH264Decoder decoder;
  int w = 0, h = 0, key = 0;
  for (const auto& f : gop(grain)) {
    decoder.decodeH264Data(f.bytes.data(), &buffer, w, h, static_cast<int>(f.bytes.size()), 1, key);
  }
  benchmark::DoNotOptimize(buffer.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double decodeDirectly(AVPacket* packet, AVFrame* frame, int grain) {
  const auto start = std::chrono::steady_clock::now();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->thread_count = 1;
  avcodec_open2(context, codec, nullptr);
  for (const auto& f : gop(grain)) {
    packet->data = const_cast<uint8_t*>(f.bytes.data());
    packet->size = static_cast<int>(f.bytes.size());
    avcodec_send_packet(context, packet);
    while (avcodec_receive_frame(context, frame) == 0) {
      benchmark::DoNotOptimize(frame->data[0]);
      av_frame_unref(frame);
    }
  }
  avcodec_free_context(&context);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both ways alternate within each iteration, so load on the machine hits them alike; the
// counter "wrapper_cost" is the wrapper's time over libavcodec's, minus one.
void DecodeGopWrapperVsDirect(benchmark::State& state) {
  auto buffer = media::YuvPictureBuffer::make();
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  double wrapper = 0, direct = 0;
  for (auto _ : state) {
    wrapper += decodeWithWrapper(*buffer, static_cast<int>(state.range(0)));
    direct += decodeDirectly(packet, frame, static_cast<int>(state.range(0)));
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  const double n = static_cast<double>(state.iterations());
  state.counters["wrapper_ms"] = 1000 * wrapper / n;
  state.counters["avcodec_ms"] = 1000 * direct / n;
  state.counters["wrapper_cost"] = wrapper / direct - 1;
}
BENCHMARK(DecodeGopWrapperVsDirect)
    ->Arg(0)
    ->Arg(6)
    ->ArgName("grain")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();

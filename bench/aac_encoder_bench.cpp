// AAC encoding of 8 kHz voice: the encoder with its queues and frame gathering against FFmpeg's
// encoder called directly on the same samples. Counters give the real-time factor (seconds of
// sound per second of work).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <atomic>
#include <cmath>
#include <vector>

#include "media/aac_encoder.h"

namespace {

// Twenty seconds at 8000 samples per second make 160000 samples: 500 pieces of 320, or 156 whole
// pieces of 1024 and a last one of 256.
constexpr int kSeconds = 20;
constexpr int kSamples = 8000 * kSeconds;

// Sums two sine tones under an envelope that rises and falls once every 4000 samples, half a
// second. The peak is at most 6000 + 2500 = 8500, so the cast to int16_t can't overflow.
std::vector<int16_t> voiceLike() {
  std::vector<int16_t> pcm(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double envelope = 0.5 + 0.5 * std::sin(i * 2 * M_PI / 4000);
    pcm[i] =
        static_cast<int16_t>(envelope * (6000 * std::sin(i * 0.31) + 2500 * std::sin(i * 1.7)));
  }
  return pcm;
}

class Counter : public media::AACEncoderDelegate {
 public:
  void gotAACEncodedData(const std::vector<uint8_t>& data, int64_t,
                         const media::AACError*) override {
    bytes += data.size();
  }
  std::atomic<size_t> bytes{0};
};

void AACEncoderPieces(benchmark::State& state) {
  const auto pcm = voiceLike();
  const int piece = static_cast<int>(state.range(0));
  media::AACEncoder encoder;
  auto counter = std::make_shared<Counter>();
  encoder.setDelegate(counter);
  for (auto _ : state) {
    for (int at = 0; at < kSamples; at += piece) {
      media::AudioSampleBuffer buffer;
      // The end is clamped to kSamples, so with pieces of 1024 the last one starts at 159744 and
      // holds 256 samples.
      buffer.samples.assign(pcm.begin() + at, pcm.begin() + std::min(kSamples, at + piece));
      encoder.encode(std::move(buffer));
    }
    // The flush is inside the timed loop, so its cost counts in each pass, while the encoder
    // itself is made once, outside it.
    encoder.flush();
  }
  // kIsRate divides the seconds of sound by the elapsed time, wall time here because of
  // UseRealTime: 10 passes in 2 s give 200 / 2 = 100.
  state.counters["realtime_x"] =
      benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AACEncoderPieces)->Arg(320)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void FFmpegAACDirect(benchmark::State& state) {
  const auto pcm = voiceLike();
  for (auto _ : state) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* c = avcodec_alloc_context3(aac);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = 8000;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 32000;
    avcodec_open2(c, aac, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    size_t bytes = 0;
    for (int at = 0; at < kSamples; at += 1024) {
      frame->format = AV_SAMPLE_FMT_FLTP;
      // FFmpeg lets only the last frame be shorter than the encoder's frame size; here it holds
      // 256 samples.
      frame->nb_samples = std::min(1024, kSamples - at);
      av_channel_layout_default(&frame->ch_layout, 1);
      // The buffer is sized from format, sample count and layout, so these come first. They are
      // set again for each frame because av_frame_unref resets them.
      av_frame_get_buffer(frame, 0);
      auto* f = reinterpret_cast<float*>(frame->data[0]);
      for (int i = 0; i < frame->nb_samples; ++i) f[i] = pcm[at + i] / 32768.0f;
      avcodec_send_frame(c, frame);
      av_frame_unref(frame);
      while (avcodec_receive_packet(c, packet) == 0) {
        bytes += packet->size + 7;
        av_packet_unref(packet);
      }
    }
    // A null frame starts draining: the encoder then hands out the packets it still holds until it
    // reports the end.
    avcodec_send_frame(c, nullptr);
    while (avcodec_receive_packet(c, packet) == 0) av_packet_unref(packet);
    benchmark::DoNotOptimize(bytes);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
  }
  state.counters["realtime_x"] =
      benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FFmpegAACDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The frame stream parser against memcpy of the same bytes in the same pieces, one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device_video_stream.h"
#include "frame_stream_writer.h"
#include "media/device_process_door_bell_data.h"
#include "test_pattern_encoder.h"

namespace {

// Two seconds of a 720p stream with camera-like grain, in stream messages of one read each.
const std::vector<std::vector<uint8_t>>& payloads() {
  static const auto pieces = [] {
    devsim::TestPatternEncoder encoder({1280, 720, 15, 2, 1, 6});
    devsim::FrameStreamWriter writer;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 30; ++i) {
      const auto frame = encoder.next();
      writer.appendVideoFrame(stream, frame.bytes.data(), frame.bytes.size(), frame.keyFrame,
                              frame.timeUs);
    }
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at < stream.size(); at += devsim::DeviceVideoStream::kStreamPayload) {
      const size_t end = std::min(stream.size(), at + devsim::DeviceVideoStream::kStreamPayload);
      out.emplace_back(stream.begin() + static_cast<long>(at),
                       stream.begin() + static_cast<long>(end));
    }
    return out;
  }();
  return pieces;
}

size_t totalBytes() {
  size_t n = 0;
  for (const auto& p : payloads()) n += p.size();
  return n;
}

void ParseFrameStream(benchmark::State& state) {
  media::DeviceProcessDoorBellData parser;
  size_t frames = 0;
  parser.m_frameCallback = [&](const unsigned char* data, int, int) {
    benchmark::DoNotOptimize(data);
    ++frames;
  };
  for (auto _ : state) {
    for (const auto& p : payloads()) parser.handleFrameStream(p.data(), p.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes()));
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(ParseFrameStream);

// The least any parser must do: copy every byte once into a frame buffer.
void MemcpyBaseline(benchmark::State& state) {
  std::vector<uint8_t> target(media::DeviceProcessDoorBellData::kFrameBufferSize);
  for (auto _ : state) {
    size_t at = 0;
    for (const auto& p : payloads()) {
      if (at + p.size() > target.size()) at = 0;
      std::memcpy(target.data() + at, p.data(), p.size());
      at += p.size();
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes()));
}
BENCHMARK(MemcpyBaseline);

}  // namespace

BENCHMARK_MAIN();

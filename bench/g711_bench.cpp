// G.711 A-law conversion against plain lookup tables built in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "media/g711.h"

namespace {

// Times the media module's A-law encoder and decoder over one block of synthetic samples, each
// beside a loop that does a single array read per sample. The tables are filled from the module's
// own one-sample functions, so no separate reference values are kept here. The decoding pair first
// encodes the samples outside the timed loop, which gives both the same codes to read.
constexpr int kSamples = 8000;  // one second of voice

std::vector<short> speechLikeSamples() {
  std::vector<short> pcm(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    // The two sines peak at 12000 + 3000 = 15000 together, so the cast to short cannot overflow.
    pcm[i] = static_cast<short>(12000 * std::sin(i * 0.07) + 3000 * std::sin(i * 1.3));
  }
  return pcm;
}

const std::array<unsigned char, 65536>& encodeTable() {
  static const auto table = [] {
    std::array<unsigned char, 65536> t{};
    // The counter is an int because a short could never pass 32767 to end the loop. The cast in
    // the index maps negative samples to the upper half: -1 lands at 65535.
    for (int s = -32768; s <= 32767; ++s)
      t[static_cast<unsigned short>(s)] = media::_af_linear2alaw(s);
    return t;
  }();
  return table;
}

const std::array<short, 256>& decodeTable() {
  static const auto table = [] {
    std::array<short, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = media::_af_alaw2linear(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

void G711EncodeAlaw(benchmark::State& state) {
  const auto pcm = speechLikeSamples();
  std::vector<char> out(kSamples);
  for (auto _ : state) {
    media::G711Encoder(pcm.data(), out.data(), kSamples, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(G711EncodeAlaw);

void TableEncodeAlaw(benchmark::State& state) {
  const auto pcm = speechLikeSamples();
  // Fetched before the loop, so filling the table on first use is not timed.
  const auto& table = encodeTable();
  std::vector<char> out(kSamples);
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i)
      out[i] = static_cast<char>(table[static_cast<unsigned short>(pcm[i])]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(TableEncodeAlaw);

void G711DecodeAlaw(benchmark::State& state) {
  const auto pcm = speechLikeSamples();
  std::vector<char> codes(kSamples);
  media::G711Encoder(pcm.data(), codes.data(), kSamples, 0);
  std::vector<short> out(kSamples);
  for (auto _ : state) {
    media::G711Decoder(out.data(), codes.data(), kSamples, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(G711DecodeAlaw);

void TableDecodeAlaw(benchmark::State& state) {
  const auto pcm = speechLikeSamples();
  std::vector<char> codes(kSamples);
  media::G711Encoder(pcm.data(), codes.data(), kSamples, 0);
  const auto& table = decodeTable();
  std::vector<short> out(kSamples);
  for (auto _ : state) {
    // Plain char may be signed; without the cast a code such as 0xD5 would index at -43 instead of
    // 213.
    for (int i = 0; i < kSamples; ++i) out[i] = table[static_cast<unsigned char>(codes[i])];
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(TableDecodeAlaw);

}  // namespace
BENCHMARK_MAIN();

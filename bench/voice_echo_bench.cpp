// Echo cancellation of the voice unit on the sound server of scripts/test-env.sh: speech played
// to the null sink is heard through its monitor. The figure is the echo return loss
// enhancement against the same run with cancellation off.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "media/tests/echo_measurement.h"

namespace {

void VoiceEchoReturnLossEnhancement(benchmark::State& state) {
  const auto speech =
      media::testing::EchoMeasurement::loadSpeech(PORCHLIGHT_BUILD_DIR "/src/media/speech_8k.raw");
  if (speech.empty() || !qEnvironmentVariableIsSet("PULSE_SERVER")) {
    state.SkipWithError("needs the speech file and the test sound server");
    return;
  }
  double echo = 0, left = 0;
  for (auto _ : state) {
    echo = media::testing::EchoMeasurement::capturedEnergy(speech, false, 3000);
    left = media::testing::EchoMeasurement::capturedEnergy(speech, true, 3000);
  }
  state.counters["echo_dBFS"] = 10 * std::log10(echo / (32768.0 * 32768.0));
  state.counters["left_dBFS"] = 10 * std::log10(std::max(left, 1e-3) / (32768.0 * 32768.0));
  state.counters["ERLE_dB"] = 10 * std::log10(echo / std::max(left, 1e-3));
}
BENCHMARK(VoiceEchoReturnLossEnhancement)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

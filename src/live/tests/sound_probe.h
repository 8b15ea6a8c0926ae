#pragma once

#include <QAudioSink>
#include <QAudioSource>
#include <QByteArray>
#include <QIODevice>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace live::testing {

// How strongly `hz` sounds in 8 kHz PCM, against the whole signal: near 1 for a pure tone.
inline double toneShare(const std::vector<int16_t>& pcm, double hz, int rate = 8000) {
  if (pcm.empty()) return 0;
  const double w = 2 * M_PI * hz / rate;
  double re = 0, im = 0, energy = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    re += pcm[i] * std::cos(w * double(i));
    im += pcm[i] * std::sin(w * double(i));
    energy += double(pcm[i]) * pcm[i];
  }
  if (energy <= 0) return 0;
  return 2 * (re * re + im * im) / (double(pcm.size()) * energy);
}

// Listens to the sound server's default source (the null sink's monitor under test-env.sh).
class MonitorRecorder {
 public:
  MonitorRecorder();
  void start();
  // What was heard since start, 8 kHz mono.
  std::vector<int16_t> heard();

 private:
  std::unique_ptr<QAudioSource> source_;
  QIODevice* io_ = nullptr;
  QByteArray bytes_;
};

// Plays a steady tone into the default sink until destroyed.
class TonePlayer {
 public:
  explicit TonePlayer(double hz);
  ~TonePlayer();

 private:
  QByteArray pcm_;
  std::unique_ptr<QIODevice> buffer_;
  std::unique_ptr<QAudioSink> sink_;
};

std::vector<int16_t> decodeALaw(const std::string& bytes);

}  // namespace live::testing

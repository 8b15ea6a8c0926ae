#pragma once

#include <QAudioSink>
#include <QAudioSource>
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace live::testing {

// The amplitude of `hz` in 8 kHz PCM: the strongest over windows of 100 ms. Other sounds on the
// same sink (tests run side by side) add their own frequencies without hiding this one.
inline double toneLevel(const std::vector<int16_t>& pcm, double hz, int rate = 8000) {
  constexpr size_t kWindow = 800;
  const double w = 2 * M_PI * hz / rate;
  double best = 0;
  for (size_t at = 0; at + kWindow <= pcm.size(); at += kWindow) {
    double re = 0, im = 0;
    for (size_t i = 0; i < kWindow; ++i) {
      re += pcm[at + i] * std::cos(w * double(i));
      im += pcm[at + i] * std::sin(w * double(i));
    }
    best = std::max(best, 2 * std::sqrt(re * re + im * im) / double(kWindow));
  }
  return best;
}

// Listens to the sound server's default source (the null sink's monitor under test-env.sh).
class MonitorRecorder {
 public:
  MonitorRecorder();
  ~MonitorRecorder();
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

// Waits until the sound server's default source hears `hz` at an amplitude over 2000: a tone just
// started on a busy server can take longer to sound than a test would otherwise allow for.
bool waitUntilHeard(double hz);

std::vector<int16_t> decodeALaw(const std::string& bytes);

}  // namespace live::testing

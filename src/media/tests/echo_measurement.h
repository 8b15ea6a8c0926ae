#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "media/my_recoder.h"

namespace media::testing {

// Plays speech through the voice unit into the sound server's sink while its microphone hears
// that sink (the set-up of scripts/test-env.sh), and gathers what the unit captures.
class EchoMeasurement {
 public:
  // Runs the main loop until done holds; the limit only guards against a hang.
  static void runUntil(const std::function<bool()>& done, int limitMs = 120000) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < limitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
  }

  static std::vector<int16_t> loadSpeech(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    return std::vector<int16_t>(s, s + bytes.size() / 2);
  }

  // Captured sound energy (mean square) from skipMs on, with or without cancellation.
  static double capturedEnergy(const std::vector<int16_t>& speech, bool cancel, int skipMs) {
    class Sink : public MyRecoderDelegate {
     public:
      void recordAudioData(const char* data, int len) override {
        std::lock_guard lock(mutex);
        const auto* s = reinterpret_cast<const int16_t*>(data);
        captured.insert(captured.end(), s, s + len / 2);
      }
      bool hasPlayBackAudioData() const override { return true; }
      std::mutex mutex;
      std::vector<int16_t> captured;
    };
    MyRecoder unit;
    unit.configAudioUnit();
    unit.io()->setEchoCancellation(cancel);
    auto sink = std::make_shared<Sink>();
    unit.setDelegate(sink);
    unit.startAudioUnit();
    runUntil([&] { return unit.isRunning(); });
    unit.startRecod();
    unit.startPlay();
    QElapsedTimer clock;
    clock.start();
    size_t sent = 0;
    runUntil([&] {
      const size_t due = std::min(speech.size(), size_t(clock.elapsed()) * 8 + 6000);
      while (sent + 320 <= due) {
        unit.insertAudioData(reinterpret_cast<const char*>(speech.data() + sent), 640);
        sent += 320;
      }
      return sent + 320 > speech.size() && clock.elapsed() > qint64(speech.size() / 8 + 500);
    });
    unit.stopAudioUnit();
    runUntil([&] { return !unit.isRunning(); });
    std::lock_guard lock(sink->mutex);
    const size_t from = size_t(skipMs) * 8;
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < sink->captured.size(); ++i, ++n) {
      sum += double(sink->captured[i]) * sink->captured[i];
    }
    return n ? sum / double(n) : 0.0;
  }

  // Echo return loss enhancement in dB: the echo heard without cancellation against with it.
  static double erleDb(const std::vector<int16_t>& speech, int skipMs) {
    const double echo = capturedEnergy(speech, false, skipMs);
    const double left = capturedEnergy(speech, true, skipMs);
    return 10.0 * std::log10(echo / std::max(left, 1e-3));
  }
};

}  // namespace media::testing

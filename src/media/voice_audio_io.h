#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/echo_canceller.h"
#include "platform/loop_thread.h"

class QTimer;

namespace media {

class PulseVoiceStreams;

// Duplex 8 kHz 16-bit mono sound on the sound server, driven from its own thread: every 20 ms
// it plays what the render callback gives, one 20 ms period per call, and hands what the
// microphone captured to the input callback, one 20 ms period per call, with the echo of the
// played sound taken out. A fixed period keeps the callers' counting rules steady, whatever
// sizes the server would pull. Where no sound server runs it keeps the same pace on silence,
// and while it runs it looks for one, less often the longer none answers: a desktop's sound
// server may go away under it and come back. No look waits on the server.
class VoiceAudioIO {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kPeriodFrames = 160;  // 20 ms
  static constexpr int kPeriodBytes = kPeriodFrames * 2;

  using InputCallback = std::function<void(const int16_t* samples, int frames)>;
  // Fills frames samples; false means silence (the buffer is then cleared by the caller).
  using RenderCallback = std::function<bool(int16_t* samples, int frames)>;

  VoiceAudioIO(InputCallback input, RenderCallback render);
  ~VoiceAudioIO();
  VoiceAudioIO(const VoiceAudioIO&) = delete;
  VoiceAudioIO& operator=(const VoiceAudioIO&) = delete;

  // Both return at once and act in order on the audio thread; stop() from a callback stops
  // before the next one.
  void start();
  void stop();
  bool isRunning() const { return running_; }
  // True while the sound server carries the sound (false on the silent fallback).
  bool usesSoundServer() const { return usesServer_; }
  // True from the moment the server it played on went away until it plays on one again.
  bool soundServerLost() const { return serverLost_; }
  void setEchoCancellation(bool on) { echoOn_ = on; }

 private:
  void open();
  // Begins a look when one is due and takes the streams once the server has opened them. The
  // pace starts once the first look has settled: on the server, or on silence.
  void lookForServer();
  // The silent pace and the capture start over from now.
  void restartPace();
  void close();
  void tick();
  void playDue();
  void captureDue();
  int playbackDelayMs() const;

  InputCallback input_;
  RenderCallback render_;
  platform::LoopThread thread_{QStringLiteral("voice audio"), QThread::TimeCriticalPriority};
  QTimer* timer_ = nullptr;
  std::unique_ptr<PulseVoiceStreams> streams_;  // on the server
  std::unique_ptr<PulseVoiceStreams> opening_;  // being connected
  bool starting_ = false;                       // no pace yet: the first look is on
  std::vector<int16_t> captured_;
  EchoCanceller echo_;
  int64_t startedMs_ = 0;
  int64_t nextLookMs_ = 0;
  int64_t lookWaitMs_ = 0;
  int64_t nullPlayed_ = 0, nullCaptured_ = 0;  // frames, on the silent fallback
  std::atomic<bool> running_{false};
  std::atomic<bool> usesServer_{false};
  std::atomic<bool> serverLost_{false};
  std::atomic<bool> echoOn_{true};
};

}  // namespace media

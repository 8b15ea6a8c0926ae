#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "media/playback_queue.h"
#include "media/thread_safe_delegate.h"
#include "media/voice_audio_io.h"

namespace media {

class MyRecoderDelegate {
 public:
  virtual ~MyRecoderDelegate() = default;
  // One captured buffer, on the audio thread: must not block.
  virtual void recordAudioData(const char* /*data*/, int /*len*/) {}
  // The unit plays its queue only for a delegate that has a playback source.
  virtual bool hasPlayBackAudioData() const { return false; }
  virtual void getPlayBackAudioData(char* /*data*/, int* /*len*/) {}
};

// The voice engine for talking to a device: captures the microphone and plays the device's
// sound at once, 8 kHz 16-bit mono, with echo cancellation. Capture reaches the delegate held
// back by a ring of 15 buffers; playback comes from a queue with a start threshold, a backlog
// limit and an underrun rule (see PlaybackQueue).
class MyRecoder {
 public:
  static constexpr int kRecBuffers = 15;
  static constexpr int kCaptureFrames = VoiceAudioIO::kPeriodFrames;
  // Talk sound goes out as one A-law byte per sample in one datagram.
  static_assert(kCaptureFrames <= 1474, "a capture buffer must fit one datagram as A-law");

  MyRecoder();
  ~MyRecoder();
  MyRecoder(const MyRecoder&) = delete;
  MyRecoder& operator=(const MyRecoder&) = delete;

  void setDelegate(std::weak_ptr<MyRecoderDelegate> delegate);

  void configAudioUnit();
  void startAudioUnit();
  // The unit stops at its next callback; the playback queue empties at once.
  void stopAudioUnit();
  // Stops the unit and joins its thread, after a callback under way; it starts no more.
  void endAudioThread();
  void startRecod();
  void stopRecod();
  void startPlay();
  void stopPlay();
  void insertAudioData(const char* data, int len);
  void releaseAudioData();

  // The unit's callbacks, public so the rules can be driven without a sound server.
  void processAudio(const int16_t* samples, int frames);
  // False: silence.
  bool dealPlayBackAudioData(char* out, int bytes);
  // Fills buffer with 372 bytes from the delegate's playback source.
  void readAudioBuffer(char* buffer, int size);

  bool recFlag() const { return recFlag_; }
  bool playFlag() const { return playFlag_; }
  bool isRunning() const { return io_ && io_->isRunning(); }
  // Any thread: the sound server it played on went away and is not back yet.
  bool soundServerLost();
  VoiceAudioIO* io() { return io_.get(); }
  PlaybackQueue::Stats playbackStats() const { return audioData_.stats(); }
  size_t queuedBytes() const { return audioData_.queued(); }

 private:
  std::shared_ptr<MyRecoderDelegate> delegate() const;
  void onInput(const int16_t* samples, int frames);
  bool onRender(int16_t* samples, int frames);
  // From a callback: stops the unit when a stop was asked and no start has come since.
  bool stopIfAsked();

  ThreadSafeDelegate<MyRecoderDelegate> delegate_;
  std::atomic<bool> recFlag_{false};
  std::atomic<bool> playFlag_{false};
  // A callback reads the stop request and acts on it under this lock, and a start clears the
  // request and starts under it: a session's stop cannot land after the next session's start
  // and leave that one without sound. The unit's end takes it away under it too.
  std::mutex stopLock_;
  std::atomic<bool> playStop_{false};
  bool ended_ = false;  // under stopLock_
  PlaybackQueue audioData_;
  // The capture ring: touched by the audio thread, and by startRecod while capture is off.
  std::array<std::vector<char>, kRecBuffers> recBuffers_;
  std::atomic<int> currentRecPointer_{0};
  std::atomic<int> recBufferCount_{0};
  std::unique_ptr<VoiceAudioIO> io_;
};

}  // namespace media

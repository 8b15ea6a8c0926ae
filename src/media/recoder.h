#pragma once

#include <memory>
#include <vector>

#include "media/audio_poll_thread.h"
#include "media/thread_safe_delegate.h"

class QAudioSource;
class QIODevice;

namespace media {

class recordAudioDelegate {
 public:
  virtual ~recordAudioDelegate() = default;
  // One recorded buffer, on the recorder's thread.
  virtual void sendAudioBuf(const char* buf, int len) = 0;
};

// Records the microphone, 8 kHz 16-bit mono, in buffers of 1,280 bytes (80 ms).
class Recoder {
 public:
  static constexpr int kFrameSize = 1280;
  static constexpr int kBuffers = 4;

  // Sets the input up on the "recoder" thread; start and stop queue behind it, so a start
  // right after construction still records.
  Recoder();
  ~Recoder();
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;

  void setM_delegate(std::weak_ptr<recordAudioDelegate> delegate);
  void start();
  void stop();
  void pause();

 private:
  void initRecorder();
  void readInput();
  void processAudioBuffer(const char* data, int len);

  ThreadSafeDelegate<recordAudioDelegate> delegate_;
  QAudioSource* queue_ = nullptr;  // on thread_
  QIODevice* input_ = nullptr;
  std::vector<char> pending_;
  AudioPollThread thread_{QStringLiteral("recoder"), 20};
};

}  // namespace media

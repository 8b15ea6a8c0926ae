#pragma once

#include <QByteArray>
#include <memory>

#include "media/audio_poll_thread.h"
#include "media/thread_safe_delegate.h"

class QAudioSink;
class QIODevice;

namespace media {

class AudioPlayerGetBuffer {
 public:
  virtual ~AudioPlayerGetBuffer() = default;
  // Fills up to 4,096 bytes of buffer; returns the bytes written (0 or less: none).
  virtual int getBuffer(char* buffer, int* len) = 0;
};

// Plays 8 kHz 16-bit mono sound pulled from a delegate, one buffer of up to 4,096 bytes at a
// time, three buffers in flight; silence when the delegate has nothing.
class AudioPlayer {
 public:
  static constexpr int kBuffers = 3;
  static constexpr int kBufferBytes = 4096;
  static constexpr int kPrimeBytes = 320;

  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  void setDelegate(std::weak_ptr<AudioPlayerGetBuffer> delegate);
  void play();
  void pause();
  void dispose();

  // Fills one queue buffer of kBufferBytes from the delegate; returns the bytes to play.
  int audioQueueOutput(char* buffer);

 private:
  void feed();

  ThreadSafeDelegate<AudioPlayerGetBuffer> delegate_;
  QAudioSink* queue_ = nullptr;  // on thread_
  QIODevice* output_ = nullptr;
  QByteArray pending_;   // on thread_: the rest of a buffer the queue had no room for yet
  bool paused_ = false;  // on thread_
  AudioPollThread thread_{QStringLiteral("audio player"), 20};
};

}  // namespace media

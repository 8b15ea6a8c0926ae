#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace media {

// Streams blocks of 16-bit mono PCM at 16,000 Hz through OpenAL, one buffer per block.
class Player {
 public:
  static constexpr int kSampleRate = 16000;

  Player() = default;
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool initOpenAl();
  // Queues one block; the block after the first starts the sound.
  void openAudio(const void* bytes, unsigned length);
  // Takes played buffers off the source; true while it plays, else starts it and says false.
  bool updataQueueBuffer();
  void playSound();
  void stopSound();
  void clearOpenAL();

  ALint queuedBuffers() const;
  ALint state() const;

 private:
  void unqueueProcessed();
  void unqueue(ALint count);

  ALCdevice* m_Device = nullptr;
  ALCcontext* m_Context = nullptr;
  ALuint m_sourceID = 0;
  bool haveSource_ = false;
  ALint queuedWhileIdle_ = 0;  // buffers queued while the source was not playing: not yet heard
};

}  // namespace media

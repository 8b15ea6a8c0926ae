#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/voice_audio_io.h"

namespace media {

// Plays what the microphone captures straight back, 8 kHz 16-bit mono: captured blocks go to
// a capture queue, move to the playback queue on the background pool, and the output takes at
// most 1,024 bytes of it per request. One lock covers both queues.
class AudioUnitPlayer {
 public:
  static constexpr size_t kMaxRenderBytes = 1024;

  static AudioUnitPlayer& sharedAudioManager();

  AudioUnitPlayer();
  ~AudioUnitPlayer();
  AudioUnitPlayer(const AudioUnitPlayer&) = delete;
  AudioUnitPlayer& operator=(const AudioUnitPlayer&) = delete;

  void start();
  void stop();
  // Stops, then starts with empty queues.
  void startAudio();
  bool isStarted() const;

  // The unit's callbacks, public so the rules can be driven without a sound server.
  void recordingCallback(const int16_t* samples, int frames);
  // Fills bytes of out: up to kMaxRenderBytes of queued sound, silence for the rest.
  void playbackCallback(char* out, size_t bytes);
  void processBuffer(const char* data, size_t len);
  void clearDataArray();

  size_t captureQueued() const;
  size_t playbackQueued() const;
  // A copy of the last captured block.
  std::vector<char> audioBuffer() const;

 private:
  struct Queues {
    mutable std::mutex mutex;
    std::vector<char> mOut;  // captured, not yet moved
    std::deque<char> mIn;    // waiting to be played
    std::vector<char> audioBuffer;
    bool mIsStarted = false;
  };

  static void moveCaptured(Queues& queues);

  std::shared_ptr<Queues> queues_ = std::make_shared<Queues>();
  std::unique_ptr<VoiceAudioIO> audioUnit_;
};

}  // namespace media

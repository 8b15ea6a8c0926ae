/*
 * Plays captured sound back through two byte queues. The unit's capture callback appends each
 * block to mOut, a background task moves it to the end of mIn, and the output callback takes it
 * from the front. The queues, the last block and the started flag sit in one shared struct under
 * one mutex, which is not held while the unit is started or stopped, as its callbacks take it too.
 */
#include "media/audio_unit_player.h"

#include <algorithm>
#include <cstring>

#include "platform/background_pool.h"
#include "platform/dlog.h"

namespace media {
namespace {

constexpr size_t kInitialBufferBytes = 1024;

}  // namespace

AudioUnitPlayer& AudioUnitPlayer::sharedAudioManager() {
  static auto* player = new AudioUnitPlayer;  // kept for the whole run
  return *player;
}

AudioUnitPlayer::AudioUnitPlayer() {
  queues_->audioBuffer.assign(kInitialBufferBytes, 0);
  // A plain loop of sound: no echo cancellation, which would take out the very sound played.
  audioUnit_ = std::make_unique<VoiceAudioIO>(
      [this](const int16_t* s, int n) { recordingCallback(s, n); },
      [this](int16_t* s, int n) {
        // n counts 16-bit samples while the queues hold bytes: 160 samples ask for 320 bytes.
        playbackCallback(reinterpret_cast<char*>(s), static_cast<size_t>(n) * 2);
        return true;
      });
  audioUnit_->setEchoCancellation(false);
}

// The unit goes first, as its callbacks use this object and its queues.
AudioUnitPlayer::~AudioUnitPlayer() { audioUnit_.reset(); }

void AudioUnitPlayer::start() {
  {
    std::lock_guard lock(queues_->mutex);
    // Test and set share one lock, so of two concurrent starts only one reaches the unit.
    if (queues_->mIsStarted) return;
    queues_->mIsStarted = true;
    queues_->mIn.clear();
    queues_->mOut.clear();
  }
  audioUnit_->start();
}

void AudioUnitPlayer::stop() {
  DLOG("-- stop --");
  audioUnit_->stop();
  std::lock_guard lock(queues_->mutex);
  queues_->mIsStarted = false;
  queues_->mIn.clear();
  queues_->mOut.clear();
}

void AudioUnitPlayer::startAudio() {
  stop();
  start();
}

bool AudioUnitPlayer::isStarted() const {
  std::lock_guard lock(queues_->mutex);
  return queues_->mIsStarted;
}

void AudioUnitPlayer::recordingCallback(const int16_t* samples, int frames) {
  processBuffer(reinterpret_cast<const char*>(samples), static_cast<size_t>(frames) * 2);
  // The queues outlive the player while a move is still on its way.
  platform::BackgroundPool::global().async([queues = queues_] { moveCaptured(*queues); });
}

void AudioUnitPlayer::processBuffer(const char* data, size_t len) {
  std::lock_guard lock(queues_->mutex);
  queues_->audioBuffer.assign(data, data + len);
  queues_->mOut.insert(queues_->mOut.end(), data, data + len);
}

void AudioUnitPlayer::clearDataArray() { moveCaptured(*queues_); }

void AudioUnitPlayer::moveCaptured(Queues& queues) {
  std::lock_guard lock(queues.mutex);
  // Appending keeps the order of capture; when several moves wait, the first takes all that is
  // queued and the rest may find mOut empty.
  queues.mIn.insert(queues.mIn.end(), queues.mOut.begin(), queues.mOut.end());
  queues.mOut.clear();
}

void AudioUnitPlayer::playbackCallback(char* out, size_t bytes) {
  std::lock_guard lock(queues_->mutex);
  auto& in = queues_->mIn;
  // With 1,280 bytes asked and 2,000 queued, 1,024 are taken, 976 stay and the last 256 of out
  // become silence.
  const size_t take = std::min({bytes, kMaxRenderBytes, in.size()});
  std::copy_n(in.begin(), take, out);
  in.erase(in.begin(), in.begin() + static_cast<ptrdiff_t>(take));
  std::memset(out + take, 0, bytes - take);
}

size_t AudioUnitPlayer::captureQueued() const {
  std::lock_guard lock(queues_->mutex);
  return queues_->mOut.size();
}

size_t AudioUnitPlayer::playbackQueued() const {
  std::lock_guard lock(queues_->mutex);
  return queues_->mIn.size();
}

std::vector<char> AudioUnitPlayer::audioBuffer() const {
  std::lock_guard lock(queues_->mutex);
  return queues_->audioBuffer;
}

}  // namespace media

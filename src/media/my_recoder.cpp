/*
 * Connects the audio unit's callbacks to a capture ring and a playback queue. Input goes from
 * onInput through processAudio to the delegate; output is pulled by onRender through
 * dealPlayBackAudioData from what insertAudioData queued. Atomic flags switch the two directions,
 * while stopLock_ guards starting, stopping and ending the unit. startAudioUnit clears both flags,
 * so startRecod and startPlay must follow it.
 */
#include "media/my_recoder.h"

#include <cstring>

#include "platform/audio_session.h"
#include "platform/dlog.h"

namespace media {
namespace {

constexpr int kReadAudioBufferAsk = 400;
constexpr int kReadAudioBufferBytes = 372;

}  // namespace

MyRecoder::MyRecoder() {
  for (auto& b : recBuffers_) b.reserve(kCaptureFrames * 2);
}

// io_ is declared last and so destroyed first, while the ring, queue and lock its callbacks use
// still exist.
MyRecoder::~MyRecoder() = default;

void MyRecoder::setDelegate(std::weak_ptr<MyRecoderDelegate> delegate) {
  delegate_.set(std::move(delegate));
}

std::shared_ptr<MyRecoderDelegate> MyRecoder::delegate() const { return delegate_.lock(); }

void MyRecoder::configAudioUnit() {
  if (!io_) {
    io_ = std::make_unique<VoiceAudioIO>([this](const int16_t* s, int n) { onInput(s, n); },
                                         [this](int16_t* s, int n) { return onRender(s, n); });
  }
  DLOG("status =+++==++++== %d", 0);
}

void MyRecoder::startAudioUnit() {
  recFlag_ = false;
  playFlag_ = false;
  platform::AudioSession::setUpForVoice();
  {
    std::lock_guard lock(stopLock_);
    if (ended_) return;
    if (!io_) configAudioUnit();
    playStop_ = false;
    io_->start();
  }
  DLOG("error = %d", 0);
}

bool MyRecoder::stopIfAsked() {
  std::lock_guard lock(stopLock_);
  // Nothing to stop once the unit's end took it; that end waits for this callback.
  if (!playStop_ || !io_) return false;
  io_->stop();
  return true;
}

void MyRecoder::stopAudioUnit() {
  playStop_ = true;
  DLOG("_playStop ++==+====== %d", 1);
  releaseAudioData();
}

void MyRecoder::endAudioThread() {
  std::unique_ptr<VoiceAudioIO> io;
  {
    std::lock_guard lock(stopLock_);
    ended_ = true;
    io.swap(io_);
  }
  // Outside the lock: the callback under way, which the join waits for, may take it.
  io.reset();
}

bool MyRecoder::soundServerLost() {
  std::lock_guard lock(stopLock_);
  return io_ && io_->soundServerLost();
}

void MyRecoder::startRecod() {
  // With the count at zero the ring must be refilled before anything is delivered, so no sound
  // from an earlier recording gets out.
  currentRecPointer_ = 0;
  recBufferCount_ = 0;
  recFlag_ = true;
}

void MyRecoder::stopRecod() { recFlag_ = false; }

void MyRecoder::startPlay() { playFlag_ = true; }

void MyRecoder::stopPlay() {
  playFlag_ = false;
  releaseAudioData();
}

void MyRecoder::insertAudioData(const char* data, int len) {
  if (data && len > 0) audioData_.insert(data, static_cast<size_t>(len));
}

void MyRecoder::releaseAudioData() { audioData_.release(); }

void MyRecoder::onInput(const int16_t* samples, int frames) {
  if (stopIfAsked()) DLOG("error = %d", 0);
  processAudio(samples, frames);
}

bool MyRecoder::onRender(int16_t* samples, int frames) {
  const bool played = dealPlayBackAudioData(reinterpret_cast<char*>(samples), frames * 2);
  if (stopIfAsked()) DLOG("error =+++=+++= %d", 0);
  return played;
}

void MyRecoder::processAudio(const int16_t* samples, int frames) {
  if (!recFlag_) return;
  const int slot = currentRecPointer_;
  const auto* bytes = reinterpret_cast<const char*>(samples);
  recBuffers_[slot].assign(bytes, bytes + frames * 2);
  // The slot after the one just written holds the oldest buffer. The 16th call after startRecod
  // writes slot 0 and delivers slot 1, captured 14 calls earlier.
  const int oldest = (slot + 1) % kRecBuffers;
  currentRecPointer_ = oldest;
  if (recBufferCount_ >= kRecBuffers) {
    if (auto d = delegate()) {
      d->recordAudioData(recBuffers_[oldest].data(), static_cast<int>(recBuffers_[oldest].size()));
    }
  }
  ++recBufferCount_;
}

bool MyRecoder::dealPlayBackAudioData(char* out, int bytes) {
  // On these early returns the queue is left as it is, so its sound waits rather than being
  // consumed.
  if (!playFlag_) return false;
  auto d = delegate();
  if (!d || !d->hasPlayBackAudioData()) return false;
  return audioData_.render(out, static_cast<size_t>(bytes));
}

void MyRecoder::readAudioBuffer(char* buffer, int size) {
  char got[kReadAudioBufferAsk] = {};
  int len = kReadAudioBufferAsk;
  if (auto d = delegate()) d->getPlayBackAudioData(got, &len);
  DLOG("len =======+++++++========= %d, %d", len, size);
  // A buffer smaller than 372 bytes is left untouched. The zeroed array makes the copy silence
  // wherever the delegate wrote nothing, or when there is none.
  if (size >= kReadAudioBufferBytes) std::memcpy(buffer, got, kReadAudioBufferBytes);
}

}  // namespace media

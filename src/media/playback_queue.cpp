/*
 * Buffers sound in a ring shared by insert and render under lock_. Playing starts once enough
 * bytes have gathered; a reset, from release or from running short, makes it gather anew. When too
 * much waits, the oldest bytes go first.
 */
#include "media/playback_queue.h"

#include <algorithm>
#include <cstring>

namespace media {

PlaybackQueue::PlaybackQueue() : ring_(kCapacity) {}

void PlaybackQueue::insert(const char* data, size_t len) {
  std::lock_guard lock(lock_);
  // gathered_ counts arrivals since the last reset and does not fall as sound is played; the cap
  // keeps it from growing without end.
  gathered_ = std::min(kStartBytes, gathered_ + len);
  if (len > kCapacity) {
    data += len - kCapacity;
    len = kCapacity;
  }
  if (size_ + len > kCapacity) dropLocked(size_ + len - kCapacity);
  size_t tail = (head_ + size_) % kCapacity;
  // Runs at most twice: up to the ring's end, then from its start.
  while (len > 0) {
    const size_t n = std::min(len, kCapacity - tail);
    std::memcpy(ring_.data() + tail, data, n);
    data += n;
    len -= n;
    size_ += n;
    tail = (tail + n) % kCapacity;
  }
}

bool PlaybackQueue::render(char* out, size_t len) {
  std::lock_guard lock(lock_);
  bool played = false;
  if (gathered_ < kStartBytes) {
    ++underruns_;
  } else if (size_ < len) {
    // Too little for a whole block: the remainder is discarded, and out stays unwritten when false
    // is returned.
    ++stats_.dryResets;
    resetLocked();
  } else {
    if (size_ > kBacklogBytes) {
      ++stats_.trims;
      dropLocked(size_ - kKeepBytes);
    }
    const size_t take = std::min(len, size_);
    for (size_t done = 0; done < take;) {
      const size_t n = std::min(take - done, kCapacity - head_);
      std::memcpy(out + done, ring_.data() + head_, n);
      done += n;
      head_ = (head_ + n) % kCapacity;
      size_ -= n;
    }
    std::memset(out + take, 0, len - take);
    played = true;
  }
  if (underruns_ > kMaxUnderruns) {
    ++stats_.underrunResets;
    resetLocked();
  }
  return played;
}

void PlaybackQueue::release() {
  std::lock_guard lock(lock_);
  resetLocked();
}

size_t PlaybackQueue::queued() const {
  std::lock_guard lock(lock_);
  return size_;
}

int PlaybackQueue::underruns() const {
  std::lock_guard lock(lock_);
  return underruns_;
}

PlaybackQueue::Stats PlaybackQueue::stats() const {
  std::lock_guard lock(lock_);
  return stats_;
}

void PlaybackQueue::resetLocked() {
  std::memset(ring_.data(), 0, ring_.size());
  head_ = size_ = gathered_ = 0;
  underruns_ = 0;
}

// The caller must hold lock_, as for resetLocked.
void PlaybackQueue::dropLocked(size_t n) {
  n = std::min(n, size_);
  head_ = (head_ + n) % kCapacity;
  size_ -= n;
}

}  // namespace media

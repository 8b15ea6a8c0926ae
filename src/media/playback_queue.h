#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace media {

// The voice unit's queue of sound to play: starts once 5,580 bytes have gathered since it was
// last emptied, plays in order, keeps the newest 11,160 bytes when more than 22,320 wait, is
// emptied when a request finds too few bytes, and after more than 20 requests that found it
// not started. A ring of fixed size: memory stays the same however long it runs.
class PlaybackQueue {
 public:
  static constexpr size_t kStartBytes = 5580;
  static constexpr size_t kBacklogBytes = 22320;
  static constexpr size_t kKeepBytes = 11160;
  static constexpr int kMaxUnderruns = 20;
  // Larger than the backlog limit, so dropping the oldest bytes of a full ring gives what the
  // trim at the next request would.
  static constexpr size_t kCapacity = 32768;

  struct Stats {
    uint64_t dryResets = 0;       // a request found fewer bytes than it needed
    uint64_t underrunResets = 0;  // too many requests before the start threshold
    uint64_t trims = 0;           // backlog cut to the newest bytes
  };

  PlaybackQueue();

  void insert(const char* data, size_t len);
  // Fills out with len bytes of queued sound, or returns false for silence (out untouched).
  // After a trim fewer bytes than asked may be there: the rest of out is silence.
  bool render(char* out, size_t len);
  void release();

  size_t queued() const;
  int underruns() const;
  Stats stats() const;

 private:
  void resetLocked();
  void dropLocked(size_t n);

  mutable std::mutex lock_;
  std::vector<char> ring_;
  size_t head_ = 0;      // oldest unread byte
  size_t size_ = 0;      // unread bytes
  size_t gathered_ = 0;  // bytes put in since last emptied, counted up to kStartBytes
  int underruns_ = 0;
  Stats stats_;
};

}  // namespace media

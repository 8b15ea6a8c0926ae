/*
 * Forwards sound calls to the session under a shared lock, so they can overlap, until close()
 * clears the pointer under the exclusive lock.
 */
#include "live/session/live_sound_endpoint.h"

#include <cstring>
#include <mutex>

#include "live/session/live_session.h"

namespace live {
namespace {

constexpr int kRawHead = 48;        // command header, block head, frame information
constexpr int kRawTimeOffset = 20;  // the frame information's time, microseconds since 1970

}  // namespace

void LiveSoundEndpoint::close() {
  // Waits for every shared holder, so closing from inside a forwarded call would deadlock.
  std::unique_lock lock(mutex_);
  session_ = nullptr;
}

void LiveSoundEndpoint::rawDatagram(const char* data, int len) {
  // Exactly 48 bytes passes with no sound; 208 bytes leave 160.
  if (len < kRawHead) return;
  std::shared_lock lock(mutex_);
  if (!session_) return;
  uint64_t time;
  // Copied bytewise because the datagram may not be aligned for a 64-bit read.
  std::memcpy(&time, data + kRawTimeOffset, sizeof time);
  session_->dealAndPlayAudioWithData2(data + kRawHead, len - kRawHead, int64_t(time));
}

void LiveSoundEndpoint::recordAudioData(const char* data, int len) {
  std::shared_lock lock(mutex_);
  if (session_) session_->recordAudioData(data, len);
}

void LiveSoundEndpoint::getPlayBackAudioData(char* data, int* len) {
  std::shared_lock lock(mutex_);
  if (session_) {
    session_->getPlayBackAudioData(data, len);
  } else {
    *len = 0;
  }
}

}  // namespace live

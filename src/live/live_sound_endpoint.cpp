/*
 * Passes sound between the calling threads and the live screen. Calls hold the lock shared while
 * they are inside the screen, and close() takes it alone, so it waits for them to finish;
 * afterwards sound is dropped or answered with length 0. close() must therefore not be called from
 * within one of those screen calls.
 */
#include "live/live_sound_endpoint.h"

#include <cstring>
#include <mutex>

#include "live/living_room_base_vc.h"

namespace live {
namespace {

constexpr int kRawHead = 48;        // command header, block head, frame information
constexpr int kRawTimeOffset = 20;  // the frame information's time, microseconds since 1970

}  // namespace

void LiveSoundEndpoint::close() {
  std::unique_lock lock(mutex_);
  screen_ = nullptr;
}

void LiveSoundEndpoint::rawDatagram(const char* data, int len) {
  if (len < kRawHead) return;
  std::shared_lock lock(mutex_);
  if (!screen_) return;
  uint64_t time;
  // Copied rather than cast, since the offset need not be aligned for a 64-bit read.
  std::memcpy(&time, data + kRawTimeOffset, sizeof time);
  screen_->dealAndPlayAudioWithData2(data + kRawHead, len - kRawHead, int64_t(time));
}

void LiveSoundEndpoint::recordAudioData(const char* data, int len) {
  std::shared_lock lock(mutex_);
  if (screen_) screen_->recordAudioData(data, len);
}

void LiveSoundEndpoint::getPlayBackAudioData(char* data, int* len) {
  std::shared_lock lock(mutex_);
  if (screen_) {
    screen_->getPlayBackAudioData(data, len);
  } else {
    *len = 0;
  }
}

}  // namespace live

#pragma once

#include <shared_mutex>

#include "media/my_recoder.h"

namespace live {

class LiveSession;

// The live session's sound path as threads it does not own reach it: the audio unit's render
// thread (capture and the playback source) and the P2P receive thread (raw-channel sound). They
// hold this small object, never the session; the session closes it before it goes, and a call
// under way finishes first.
class LiveSoundEndpoint : public media::MyRecoderDelegate {
 public:
  explicit LiveSoundEndpoint(LiveSession& session) : session_(&session) {}

  // Main thread, the session's end: no call reaches the session after it returns.
  void close();

  // One raw-channel datagram from the device: the command header, the block head and the frame
  // information, then the A-law sound.
  void rawDatagram(const char* data, int len);

  void recordAudioData(const char* data, int len) override;
  bool hasPlayBackAudioData() const override { return true; }
  void getPlayBackAudioData(char* data, int* len) override;

 private:
  std::shared_mutex mutex_;
  LiveSession* session_;
};

}  // namespace live

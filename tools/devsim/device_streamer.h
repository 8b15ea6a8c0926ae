#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "link/p2p_session.h"
#include "simulated_device.h"
#include "stream_request.h"

namespace devsim {

class DeviceSound;
class DeviceVideoStream;

// How a streaming device sends; switches for the tests.
struct StreamSettings {
  bool sound = true;
  bool soundOnRaw = false;     // sound as raw datagrams behind their 48-byte head
  bool oversizeSound = false;  // sound blocks of kOversizeSoundBytes, on the frame stream
  bool stalled = false;        // nothing is sent while set; the session stays up
};

// A device's live stream on its P2P session: once started and while a client is connected,
// the picture of DeviceVideoStream at the device's resolution on the stream channel (a key
// frame with its parameter sets first, again after every new connection) and A-law sound
// blocks every 40 ms, paced in real time on a thread of its own. A playback streams a
// recording the same way, on the recording's clock, and stops at the end of its window.
class DeviceStreamer {
 public:
  static constexpr size_t kOversizeSoundBytes = 2000;

  DeviceStreamer(devlink::P2PSession& session, std::shared_ptr<SimulatedDevice> device);
  ~DeviceStreamer();
  DeviceStreamer(const DeviceStreamer&) = delete;
  DeviceStreamer& operator=(const DeviceStreamer&) = delete;

  void startAV();
  void stopAV();
  // Streams the card's recordings inside beginUs … endUs, in the card's order and in real time,
  // instead of the live picture: each from a key frame at its start or the window's, its frames
  // carrying the recorded instants. Where nothing was recorded nothing is sent.
  void startPlayback(uint64_t beginUs, uint64_t endUs);
  // What the app's session asked of the stream.
  void follow(const StreamRequest& request);
  bool streaming() const { return on_.load(); }
  // In force when it returns: what the stream thread sends from then on follows them. Not on
  // the stream thread (setOnFlowing's callback).
  void setSettings(const StreamSettings& settings);
  StreamSettings settings() const;
  // Sends one stream message whose header claims `len` payload bytes (16 follow), then goes on
  // from a fresh key frame.
  void sendBadLength(int32_t len);
  // Called on the streamer's thread when frames begin to flow to a newly connected client.
  void setOnFlowing(std::function<void()> onFlowing);
  // Video frames sent since the last start or connection.
  int framesSent() const { return framesSent_.load(); }
  // Waits until the stream thread is past what it was sending, then the stream messages it has
  // written on the frame channel in all, bad lengths included: a client that has read as many
  // has everything sent before. Once stopped or stalled, nothing follows. Not on the stream
  // thread.
  int settledMessages();

 private:
  using Clock = std::chrono::steady_clock;
  void loop();
  std::deque<std::pair<uint64_t, uint64_t>> playbackSegments(const StreamRequest& window,
                                                             size_t& taken) const;
  bool connected() const;
  // Writes one stream message, waiting while the channel is full; false once that is pointless.
  bool writeMessage(int cmd, const std::vector<uint8_t>& payload);
  bool sendFrame(DeviceVideoStream& video);
  bool sendSound(DeviceSound& sound, const StreamSettings& settings, uint64_t timeUs);
  // Under mutex_: the loop no longer sends with the settings it took.
  void passOver();

  devlink::P2PSession& session_;
  const std::shared_ptr<SimulatedDevice> device_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  StreamSettings settings_;
  // Set while the loop sends with a copy of settings_; setSettings waits for its end.
  bool sending_ = false;
  std::condition_variable passed_;
  std::optional<int32_t> badLength_;
  std::function<void()> onFlowing_;
  bool restart_ = false;
  std::optional<StreamRequest> playback_;  // the window the next restart plays; none: live
  bool quit_ = false;
  std::atomic<bool> on_{false};
  std::atomic<int> framesSent_{0};
  std::atomic<int> messagesSent_{0};
  // Clients that reached the session, and the one the loop streams to (the loop's own): a new
  // client gets a stream of its own from a key frame, never the rest of another's.
  std::atomic<uint64_t> clients_{0};
  uint64_t servedClient_ = 0;
  std::thread thread_;
};

}  // namespace devsim

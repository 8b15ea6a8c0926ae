#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "link/access_data.h"
#include "platform/weak_delegate.h"

namespace devlink {

// What the live view hears from its device, always on the main thread, one call at a time in
// arrival order. Data pointers are valid only during the call.
class LiveRoomConnectSeverManagerDelegate {
 public:
  virtual ~LiveRoomConnectSeverManagerDelegate() = default;
  virtual void didConnectToSever() = 0;
  virtual void didConnectToDevice() = 0;
  virtual void hadDisconnectToSeverWithErrorType(int type) = 0;
  virtual void hadDisconnectToLocalDevice() = 0;
  virtual void didRevH264Data(const uint8_t* data, int len) = 0;
  virtual void didRevAACData(const uint8_t* data, int len) = 0;
  virtual void didUnlockedWithType(bool unlocked) = 0;
  virtual void didRevData(const uint8_t* data, int len, int type) = 0;
};

// The live view's own front to the relay session. Every event is copied on the relay worker
// and handed to the main queue; only events of the latest connect are delivered, and none once
// close() has run.
class LiveRoomConnectSeverManager
    : public std::enable_shared_from_this<LiveRoomConnectSeverManager> {
 public:
  explicit LiveRoomConnectSeverManager(AccessData& relay = AccessData::getInstance());

  // Main thread. 0, or -1 for an over-long uid or token or a session that could not start (no
  // descriptor left), which then makes no report. isVideo has no effect. Sends and
  // disconnects reach only this session: once another screen's connect has replaced it, they
  // do nothing.
  int connectSever(const std::string& uid, const std::string& token, bool isVideo);
  // Main thread. Closes the session in whatever phase it is; its -4 still reaches the delegate
  // unless close() runs first.
  int disconnectSever();
  void startRevVideoAndAudioData();
  void stopRevVideoAndAudioData();
  // 0, RelaySession::NotRegistered, or RelaySession::Refused (code above 255, payload over 992).
  int sendDataWithCmd(int cmd, std::span<const uint8_t> data);
  // Main thread. Events still queued for the main queue are dropped.
  void close();
  // Main thread: the event mapping.
  void dealRevData(const LinkEvent& event);

  bool isConnected() const { return isConnected_.load(); }
  std::string connectUID() const { return connectUID_; }  // main thread
  void setDelegate(std::weak_ptr<LiveRoomConnectSeverManagerDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }

 private:
  void onMainQueue(uint64_t generation, const LinkEvent& event);

  AccessData& relay_;
  platform::WeakDelegate<LiveRoomConnectSeverManagerDelegate> delegate_;  // main thread
  std::atomic<bool> isConnected_{false};
  std::atomic<int64_t> session_{-1};  // the relay session of the last connect
  std::string connectUID_;            // main thread
  uint64_t generation_ = 0;           // main thread; 0 after close()
  uint64_t lastGeneration_ = 0;
  bool keyFrameSeen_ = false;  // main thread
};

}  // namespace devlink

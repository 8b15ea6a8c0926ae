#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "device_event_model.h"
#include "link/connect_sever_manager_delegate.h"
#include "platform/serial_queue.h"
#include "platform/weak_delegate.h"
#include "rec_file_block.h"

namespace devlink {
class ConnectSeverManager;
class P2PHelper;
}  // namespace devlink

namespace events {

// What the event list hears of a download. Calls come on the download queue; each names the
// clip it is about, so a report always reaches the event it belongs to.
class DownloadFileManagerDelegate {
 public:
  virtual ~DownloadFileManagerDelegate() = default;
  virtual void sendDataSuccess() {}
  virtual void downloadFileSuccessfully(const QString& /*clipName*/) {}
  virtual void downloadFileFailure(const QString& /*clipName*/) {}
  virtual void didRevRecDataSize(uint32_t /*received*/, uint32_t /*size*/,
                                 const QString& /*clipName*/) {}
};

// Fetches one event's clip at a time from its device: asks over the relay session (126 with
// the partial file's size, so the device goes on after it) and takes the blocks by whichever
// road the device picks, P2P (after 9) or the relay (127). Both roads append to the partial
// file, which becomes the clip by one rename when it holds exactly the clip's size and reads as
// a clip (an empty or unreadable one is dropped and the download fails). Every download ends in
// exactly one report: success only when this transfer made the clip.
//
// All state lives on one serial queue; relay events and the P2P reader hand copies of their
// bytes to it. The P2P link is opened and read by one worker thread per transfer, which is
// joined before another starts. A lost relay is reconnected while a clip is asked for or
// arriving, three times (after 1, 2 and 4 s), then the download fails. Moving to another
// device (or off a running transfer) closes the session and connects on its -4, or after 5 s
// without it.
class DownloadFileManager : public devlink::ConnectSeverManagerDelegate,
                            public std::enable_shared_from_this<DownloadFileManager> {
 public:
  enum class State { Idle, Switching, Connecting, Requested, Receiving, Retrying, Done, Failed };
  // Runs `fire` after `ms`; tests replace it to fire the retries and time-outs themselves.
  using RetryTimer = std::function<void(int ms, std::function<void()> fire)>;
  static constexpr int kRetries = 3;
  static constexpr int kSwitchTimeoutMs = 5000;

  static std::shared_ptr<DownloadFileManager> shareManager();
  DownloadFileManager(std::shared_ptr<devlink::ConnectSeverManager> link,
                      std::shared_ptr<devlink::P2PHelper> p2p);
  ~DownloadFileManager() override;

  void setDelegate(std::weak_ptr<DownloadFileManagerDelegate> delegate);
  void setRetryTimer(RetryTimer timer);

  // Take-over: this manager hears the device link from now on.
  void setConnectMananger();
  // Hand-back: ends a running download (its partial stays), closes the relay session in
  // whatever phase it is and gives the device link's delegate back.
  void resetConnectManager();
  // Starts fetching the event's clip, first ending any running download. False (and nothing
  // starts) when the event's clip has no name or its device is not in the registry. Main thread.
  bool getVideoWithModel(const DeviceEventModelPtr& event);
  // Ends the running download: reader, P2P link and relay session. 0.
  int cancleDownload();

  // The clip being fetched, while one is.
  std::optional<QString> currentClipName() const;
  State state() const { return state_.load(); }
  // Waits until the queue has run everything posted so far (tests, teardown).
  void drain();

  // ConnectSeverManagerDelegate, on the relay worker thread.
  void didConnectToSever() override;
  void hadDisconnectToSeverWithErrorType(int type) override;
  void didRevData(const uint8_t* data, int len, int type) override;

 private:
  struct Job {
    QString clipName;
    std::string uid;
    std::string token;
    uint64_t starttime = 0;
    uint64_t endtime = 0;
  };
  enum class Road { None, P2P, Relay };

  void start(const Job& job);
  void connect();
  void sendRequest();
  void startP2P();
  void readP2P(uint64_t transfer);
  void takeBlock(const RecFileBlock& block);
  void relayEnded();
  void relayLost(int type);
  // Runs `step` on the queue after `ms` unless the download has moved on from `state`.
  void later(int ms, State state, void (*step)(DownloadFileManager&));
  // Stops the reader and the link and closes the partial; later posts of the transfer drop.
  void endTransfer();
  void succeed();
  void fail();
  platform::WeakDelegate<DownloadFileManagerDelegate> delegate() const;
  // The clip is no longer being fetched, unless another one has been asked for since.
  void forget(const QString& clipName);
  void setState(State state) { state_.store(state); }
  bool active() const;

  std::shared_ptr<devlink::ConnectSeverManager> link_;
  std::shared_ptr<devlink::P2PHelper> p2p_;
  mutable std::mutex mutex_;  // delegate_, timer_, clipName_
  platform::WeakDelegate<DownloadFileManagerDelegate> delegate_;
  RetryTimer timer_;
  std::optional<QString> clipName_;

  // The queue's own state.
  std::atomic<State> state_{State::Idle};
  std::optional<Job> job_;
  Road road_ = Road::None;
  uint64_t transfer_ = 0;  // each request's number; posts of older ones are dropped
  int retries_ = 0;
  QString partial_;
  std::FILE* sink_ = nullptr;
  uint64_t written_ = 0;
  std::thread reader_;
  std::atomic<bool> readP2PDataFlag_{false};
  // Last, so it is gone first: what it still runs finds every other member alive.
  platform::SerialQueue queue_{"download"};
};

}  // namespace events

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/link_event.h"
#include "link/relay_session.h"

namespace devlink {

// The app's relay link: one relay session at a time, each on its own worker thread. A new
// start ends the running session; the old one still makes its own terminal report to the
// callback it was opened with, never to the new one.
class AccessData {
 public:
  // The process's relay link; its workers end at the app's end.
  static AccessData& getInstance();

  // To the configured relay, as the configuration is at each start.
  AccessData() = default;
  // To `server`, whatever the configuration names.
  explicit AccessData(platform::Endpoint server) : server_(std::move(server)) {}
  ~AccessData();
  AccessData(const AccessData&) = delete;
  AccessData& operator=(const AccessData&) = delete;

  // The uid, token and callback of the next start. -1 for a uid or token over 99 bytes or
  // holding a zero byte.
  int init(std::string uid, std::string token, AccessDataCallback callback);
  // Ends the current session and opens a new one to the configured relay with the values of
  // the last init. Returns the new session's id, or -1 without a valid init or when the system
  // has no descriptor or thread left for a session.
  int64_t start();
  // Ends the current session in whatever phase it is.
  int stop();
  // Ends every session without a report and joins their workers; start() opens no more.
  void end();

  // Sends to the current session: 0 when queued, RelaySession::NotRegistered when no session
  // is registered, RelaySession::Refused for a code above 255 or a payload over 992 bytes.
  int startAV();
  int stopAV();
  int sendAccAudioData(std::span<const uint8_t> audio);
  int sendCmdData(int cmd, std::span<const uint8_t> payload);

  // The session sends go to, if any.
  std::shared_ptr<RelaySession> current() const;
  // The session a start returned, while it is still the current one: a screen whose session
  // was replaced by another screen's neither sends on nor closes the new one.
  std::shared_ptr<RelaySession> session(int64_t id) const;

 private:
  struct Worker {
    std::shared_ptr<RelaySession> session;
    std::thread thread;
  };
  void reapFinishedWorkers();  // with mutex_ held

  const std::optional<platform::Endpoint> server_;
  mutable std::mutex mutex_;
  std::string uid_;
  std::string token_;
  AccessDataCallback callback_;
  bool initialised_ = false;
  bool ended_ = false;
  std::shared_ptr<RelaySession> current_;
  std::vector<Worker> workers_;
};

}  // namespace devlink

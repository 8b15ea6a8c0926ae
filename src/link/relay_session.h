#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/link_event.h"
#include "platform/config.h"

namespace devlink {

// One registered TCP session with the relay server for one device. Each session has its own
// event loop, socket and callback, and ends with exactly one terminal report: -2 (never
// connected), -5 (registration refused), -4 (lost or stopped after connecting), or the
// server's 23 or 27 message. Handlers keep the session alive while they are queued. The socket
// work lives behind this interface, so that what includes it sees no networking library.
class RelaySession {
 public:
  static constexpr std::size_t kMaxPayload = 992;    // what one outgoing message may carry
  static constexpr std::size_t kMaxBody = 100000;    // the largest incoming payload
  static constexpr std::size_t kMaxCredential = 99;  // uid and token, in bytes

  enum class Phase { Resolving, Connecting, Registering, Open, Closed };
  enum SendResult { Queued = 0, NotRegistered = -1, Refused = -2 };

  // Throws CommandError for a uid or token that is not a valid credential.
  static std::shared_ptr<RelaySession> create(platform::Endpoint server, std::string uid,
                                              std::string token, AccessDataCallback callback);
  virtual ~RelaySession() = default;
  RelaySession(const RelaySession&) = delete;
  RelaySession& operator=(const RelaySession&) = delete;

  // Runs the whole session on the calling thread (the worker) and returns once it has ended.
  virtual void run() = 0;
  // Ends the session in whatever phase it is; its terminal report follows on the worker.
  virtual void stop() = 0;
  // Ends the session without any further report (the opener is going away).
  virtual void abandon() = 0;
  // Queues one message; the order of sends is the order on the wire. Any thread.
  virtual SendResult send(int cmd, std::span<const uint8_t> payload = {}) = 0;

  Phase phase() const { return phase_.load(); }
  bool finished() const { return finished_.load(); }
  uint64_t id() const { return id_; }
  const std::string& uid() const { return uid_; }
  // At most 99 bytes, none of them zero.
  static bool validCredential(const std::string& text);
  // The registration as sent: {"UID":"…","token":"…"}, both escaped, with the exact text length.
  static std::vector<uint8_t> registration(const std::string& uid, const std::string& token);

 protected:
  explicit RelaySession(std::string uid);

  const uint64_t id_;
  const std::string uid_;
  std::atomic<Phase> phase_{Phase::Resolving};
  std::atomic<bool> finished_{false};
};

}  // namespace devlink

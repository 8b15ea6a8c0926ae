#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// A device's SD-card service: one JSON line per request over TCP, serving the regular files of
// a folder in name order. Fault switches give split replies, a slow link, silence and hang-ups.
class SdCardServer {
 public:
  explicit SdCardServer(std::string folder);
  ~SdCardServer();
  SdCardServer(const SdCardServer&) = delete;
  SdCardServer& operator=(const SdCardServer&) = delete;

  // Binds and serves; port 0 takes a free one. Returns the port.
  uint16_t start(const std::string& host, uint16_t port);
  void stop();
  uint16_t port() const { return port_; }
  const std::string& folder() const { return folder_; }

  // "verification" must be "user/password" (as sent, escapes decoded); empty user: any.
  void setCredentials(std::string user, std::string password);
  void setCardBytes(uint64_t total, uint64_t free);
  // Every reply goes out in pieces of `bytes` with `delayMs` between them; 0 bytes: at once.
  void setPacing(size_t bytes, int delayMs);
  // Reads requests and never answers.
  void setSilent(bool silent);
  // Hangs up right after reading a request.
  void setHangUpBeforeReply(bool hangUp);
  // A download sends this many file bytes and then falls silent; negative: the whole file.
  void setStallAfter(int64_t fileBytes);
  // Answers every request with this text instead; empty: the normal replies.
  void setReplyOverride(std::string raw);

  // What clients sent, one entry per line (its line end included), oldest first.
  std::vector<std::string> received() const;
  // Connections accepted and not yet ended; at 0 all they sent is in received().
  size_t openConnections() const;

 private:
  struct Settings {
    std::string user, password;
    uint64_t totalBytes = 31914983424, freeBytes = 29000000000;
    size_t paceBytes = 0;
    int paceDelayMs = 0;
    bool silent = false;
    bool hangUp = false;
    int64_t stallAfter = -1;
    std::string replyOverride;
  };

  void acceptLoop();
  void serve(int fd);
  // The reply to one request line, and the file whose bytes follow it, if any.
  std::string reply(const std::string& line, const Settings& settings, std::string& sendFile);
  bool send(int fd, const std::string& data, const Settings& settings);
  Settings settings() const;
  void record(std::string text);

  std::string folder_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  Settings settings_;
  std::vector<std::string> received_;
  std::set<int> connections_;
  std::vector<std::thread> workers_;
};

}  // namespace devsim

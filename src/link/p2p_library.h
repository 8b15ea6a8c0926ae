#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "link/p2p_session.h"

namespace devlink {

class P2PHelper;

// The P2P library as its helpers share it: a session engine, the rendezvous servers it is
// started with, whether it was started, and which helper holds its link. The app's live view
// and clip download share the process's one, behind the P2P_* calls; a library of its own
// (a test against a world of its own) is started with that world's servers.
class P2PLibrary {
 public:
  // On a session engine of its own, started with `servers` ([{"IP":…,"Port":…},{…}]).
  explicit P2PLibrary(std::string servers);
  P2PLibrary(const P2PLibrary&) = delete;
  P2PLibrary& operator=(const P2PLibrary&) = delete;

  // The process's library, on the session behind the P2P_* calls, started with the configured
  // servers as they are at its first start. Kept for the whole run.
  static std::shared_ptr<P2PLibrary> shared();

  P2PSession& session() { return session_; }
  std::string servers() const { return servers_ ? servers_() : std::string(); }
  // Has every read of a helper on this library that waits check its stop again.
  void wakeReaders();
  // The helper that last connected (p2pSelf), or null.
  std::shared_ptr<P2PHelper> current();

 private:
  friend class P2PHelper;
  P2PLibrary(P2PSession& session, std::function<std::string()> servers);

  // The helper bookkeeping, under helperLock.
  std::mutex helperLock;
  // Told when a helper connects, and by P2P_WakeReaders.
  std::condition_variable helperChanged;
  bool p2pIsInit = false;
  std::shared_ptr<P2PHelper> p2pSelf;

  std::function<std::string()> servers_;
  // Ends (and joins its threads) before the bookkeeping its raw receiver reads goes.
  std::unique_ptr<P2PSession> own_;
  P2PSession& session_;
};

}  // namespace devlink

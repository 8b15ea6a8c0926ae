/*
 * Ties a session engine, either its own or the process-wide one, to the helper bookkeeping, and
 * wakes readers in both places where they can wait.
 */
#include "link/p2p_library.h"

#include "link/p2p_helper.h"

namespace devlink {

P2PLibrary::P2PLibrary(std::string servers)
    : servers_([servers = std::move(servers)] { return servers; }),
      own_(std::make_unique<P2PSession>()),
      session_(*own_) {}

P2PLibrary::P2PLibrary(P2PSession& session, std::function<std::string()> servers)
    : servers_(std::move(servers)), session_(session) {}

void P2PLibrary::wakeReaders() {
  { std::lock_guard lock(helperLock); }
  // A reader may be waiting here for its connection or inside the session for a message, so both
  // are notified.
  helperChanged.notify_all();
  session_.wakeReaders();
}

std::shared_ptr<P2PHelper> P2PLibrary::current() {
  std::lock_guard lock(helperLock);
  return p2pSelf;
}

std::shared_ptr<P2PLibrary> P2PLibrary::shared() {
  // Never freed: the session's threads may still reach it at exit.
  static auto* library = new std::shared_ptr<P2PLibrary>(
      new P2PLibrary(P2PSession::shared(), [] { return P2PHelper::serverList(); }));
  return *library;
}

}  // namespace devlink

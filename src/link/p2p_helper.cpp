/*
 * Couples a helper object to the session engine of its P2PLibrary, with p2pSelf, p2pIsInit and
 * isConnected_ recording who uses it and how far it got. P2P_Init starts the engine, P2P_Connect
 * registers the helper and blocks, then P2P_ReadDataTo and P2P_Write move data until P2P_Close.
 * Raw datagrams come the other way: the session's receive thread asks the library for its current
 * helper and calls that helper's output block. Session calls that can block run with helperLock
 * released, so that thread and waiting readers can still take it.
 */
#include "p2p_helper.h"

#include <chrono>

#include "json_output.h"
#include "kcp_channel.h"
#include "p2p_channel_interface.h"
#include "p2p_datagram.h"
#include "p2p_library.h"
#include "platform/dlog.h"

namespace devlink {

namespace {

constexpr size_t kReadBuffer = 1400;

std::string serverEntry(const platform::Endpoint& server) {
  // The port is quoted because the session's server parser accepts string members only: host "a"
  // with port 7000 gives {"IP":"a","Port":"7000"}.
  return "{\"IP\":\"" + json_escape(server.host) + "\",\"Port\":\"" + std::to_string(server.port) +
         "\"}";
}

}  // namespace

P2PHelper::P2PHelper(std::shared_ptr<P2PLibrary> library) : library_(std::move(library)) {}

std::shared_ptr<P2PHelper> P2PHelper::create() { return create(P2PLibrary::shared()); }

std::shared_ptr<P2PHelper> P2PHelper::create(std::shared_ptr<P2PLibrary> library) {
  // The object must be owned by a shared_ptr from the start, since P2P_Connect calls
  // shared_from_this.
  return std::shared_ptr<P2PHelper>(new P2PHelper(std::move(library)));
}

std::shared_ptr<P2PHelper> P2PHelper::current() { return P2PLibrary::shared()->current(); }

std::string P2PHelper::serverList() {
  const auto config = platform::Config::get();
  return serverList(config.rendezvous1, config.rendezvous2);
}

std::string P2PHelper::serverList(const platform::Endpoint& first,
                                  const platform::Endpoint& second) {
  return "[" + serverEntry(first) + "," + serverEntry(second) + "]";
}

namespace {

// Every raw datagram of `library` goes to the block of its current helper.
void installRawOutput(P2PLibrary& library) {
  library.session().setUnreliable([&library](const char* data, int len) {
    const auto self = library.current();
    if (!self) return;
    // p2p_Output returns a copy, so the block runs without outputMutex_ held and may itself
    // replace the output.
    if (auto output = self->p2p_Output()) output(data, len, nullptr);
  });
}

}  // namespace

void P2PHelper::P2P_Init() {
  isConnected_ = false;
  auto& library = *library_;
  {
    std::lock_guard lock(library.helperLock);
    if (library.p2pIsInit || library.p2pSelf) return;
  }
  const int result = library.session().init(library.servers());
  {
    std::lock_guard lock(library.helperLock);
    library.p2pIsInit = result == 0;
  }
  // This has to follow init, which clears the session's raw receiver.
  installRawOutput(library);
  DLOG("P2P_Init result %d", result);
}

int P2PHelper::P2P_Connect(const std::string& uid) {
  auto& library = *library_;
  {
    std::lock_guard lock(library.helperLock);
    // Registered before connecting, so raw datagrams that arrive while connect still blocks
    // already find their helper. p2pSelf shares ownership of the helper until P2P_Close resets it
    // or another helper connects.
    library.p2pSelf = shared_from_this();
  }
  // Another user of the library (the clip download) may have re-initialised it since.
  installRawOutput(library);
  const int result = library.session().connect(uid);
  {
    std::lock_guard lock(library.helperLock);
    // Set under helperLock so that a reader in connectedHelper cannot check the old value and then
    // miss the notify below.
    isConnected_ = result == 0;
  }
  library.helperChanged.notify_all();
  DLOG("P2P_Connect %s result %d", uid.c_str(), result);
  return result;
}

int P2PHelper::P2P_ReadDataTo(std::vector<char>& buffer, int waitMs,
                              const std::function<bool()>& stop) {
  // The wait for the connection and the wait for a message each have waitMs to themselves, so a
  // call with 100 can take about 200 ms.
  if (!connectedHelper(waitMs, stop)) return -1;
  if (buffer.size() < kReadBuffer) buffer.resize(kReadBuffer);
  auto& session = library_->session();
  int result =
      session.read(P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), waitMs, stop);
  if (result == -3) {
    // A message longer than the buffer stays queued: make room for the largest one.
    buffer.resize(static_cast<size_t>(IKCP_MAX_FRAGMENTS) * (IKCP_MTU_DEF - IKCP_OVERHEAD));
    // No wait this time, because the message that did not fit is still queued.
    result = session.read(P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), 0);
  }
  return result;
}

bool P2PHelper::connectedHelper(int waitMs, const std::function<bool()>& stop) {
  auto& library = *library_;
  std::unique_lock lock(library.helperLock);
  auto connected = [&] { return library.p2pSelf && isConnected_; };
  if (waitMs <= 0) return connected();
  // stop is called with helperLock held, so it must not call anything that takes that lock.
  library.helperChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                 [&] { return connected() || (stop && stop()); });
  return connected();
}

void P2PHelper::P2P_WakeReaders() { library_->wakeReaders(); }

int P2PHelper::P2P_Write(const char* data, int length) {
  // A negative length is refused here because the cast below would turn it into a huge unsigned
  // size.
  if (!library_->current() || length < 0) return -1;
  return library_->session().write(P2PChannelRaw, data, static_cast<unsigned>(length));
}

int P2PHelper::P2P_GetType() { return library_->session().linkType(); }

void P2PHelper::P2P_Close() {
  if (!library_->current()) return;
  isConnected_ = false;
  auto& library = *library_;
  if (library.session().linkType() == -1) return;
  // close can wait up to about 300 ms for the socket, so helperLock is taken only afterwards.
  const int result = library.session().close();
  {
    std::lock_guard lock(library.helperLock);
    library.p2pSelf.reset();
  }
  DLOG("P2P_Close result %d", result);
}

void P2PHelper::setP2p_Output(Output output) {
  std::lock_guard lock(outputMutex_);
  output_ = std::move(output);
}

P2PHelper::Output P2PHelper::p2p_Output() const {
  std::lock_guard lock(outputMutex_);
  return output_;
}

}  // namespace devlink

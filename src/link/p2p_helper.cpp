#include "p2p_helper.h"

#include <chrono>
#include <condition_variable>

#include "json_output.h"
#include "kcp_channel.h"
#include "p2p_channel_interface.h"
#include "p2p_datagram.h"
#include "p2p_session.h"
#include "platform/config.h"
#include "platform/dlog.h"

namespace devlink {

namespace {

constexpr size_t kReadBuffer = 1400;

std::mutex helperLock;
// Told when a helper connects, and by P2P_WakeReaders.
std::condition_variable helperChanged;
bool p2pIsInit = false;
std::shared_ptr<P2PHelper> p2pSelf;

int unreliable_output2(const char* data, int len, void* ctx) {
  if (auto self = P2PHelper::current()) {
    if (auto output = self->p2p_Output()) output(data, len, ctx);
  }
  return 0;
}

std::string serverEntry(const platform::Endpoint& server) {
  return "{\"IP\":\"" + json_escape(server.host) + "\",\"Port\":\"" + std::to_string(server.port) +
         "\"}";
}

}  // namespace

std::shared_ptr<P2PHelper> P2PHelper::create() { return std::shared_ptr<P2PHelper>(new P2PHelper); }

std::shared_ptr<P2PHelper> P2PHelper::current() {
  std::lock_guard lock(helperLock);
  return p2pSelf;
}

std::string P2PHelper::serverList() {
  const auto config = platform::Config::get();
  return "[" + serverEntry(config.rendezvous1) + "," + serverEntry(config.rendezvous2) + "]";
}

void P2PHelper::P2P_Init() {
  isConnected_ = false;
  {
    std::lock_guard lock(helperLock);
    if (p2pIsInit || p2pSelf) return;
  }
  const int result = devlink::P2P_Init(serverList().c_str());
  {
    std::lock_guard lock(helperLock);
    p2pIsInit = result == 0;
  }
  devlink::P2P_Unreliable(unreliable_output2);
  DLOG("P2P_Init result %d", result);
}

int P2PHelper::P2P_Connect(const std::string& uid) {
  {
    std::lock_guard lock(helperLock);
    p2pSelf = shared_from_this();
  }
  // Another user of the library (the clip download) may have re-initialised it since.
  devlink::P2P_Unreliable(unreliable_output2);
  const int result = devlink::P2P_Connect(uid.c_str());
  {
    std::lock_guard lock(helperLock);
    isConnected_ = result == 0;
  }
  helperChanged.notify_all();
  DLOG("P2P_Connect %s result %d", uid.c_str(), result);
  return result;
}

int P2PHelper::P2P_ReadDataTo(std::vector<char>& buffer, int waitMs,
                              const std::function<bool()>& stop) {
  if (!connectedHelper(waitMs, stop)) return -1;
  if (buffer.size() < kReadBuffer) buffer.resize(kReadBuffer);
  auto& session = P2PSession::shared();
  int result =
      session.read(P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), waitMs, stop);
  if (result == -3) {
    // A message longer than the buffer stays queued: make room for the largest one.
    buffer.resize(static_cast<size_t>(IKCP_MAX_FRAGMENTS) * (IKCP_MTU_DEF - IKCP_OVERHEAD));
    result = session.read(P2PChannelKcp2, buffer.data(), static_cast<int>(buffer.size()), 0);
  }
  return result;
}

bool P2PHelper::connectedHelper(int waitMs, const std::function<bool()>& stop) {
  std::unique_lock lock(helperLock);
  auto connected = [&] { return p2pSelf && isConnected_; };
  if (waitMs <= 0) return connected();
  helperChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                         [&] { return connected() || (stop && stop()); });
  return connected();
}

void P2PHelper::P2P_WakeReaders() {
  { std::lock_guard lock(helperLock); }
  helperChanged.notify_all();
  P2PSession::shared().wakeReaders();
}

int P2PHelper::P2P_Write(const char* data, int length) {
  if (!current() || length < 0) return -1;
  return devlink::P2P_Write(0, P2PChannelRaw, data, static_cast<unsigned>(length));
}

int P2PHelper::P2P_GetType() { return devlink::P2P_GetType(0); }

void P2PHelper::P2P_Close() {
  if (!current()) return;
  isConnected_ = false;
  if (devlink::P2P_GetType(0) == -1) return;
  const int result = devlink::P2P_Close(0);
  {
    std::lock_guard lock(helperLock);
    p2pSelf.reset();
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

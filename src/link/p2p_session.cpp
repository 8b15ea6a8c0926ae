/*
 * Keeps a UDP link to one peer found through two rendezvous servers, as client or as device. The
 * read thread receives datagrams and dispatch routes them to handlers that change state_,
 * peerAddr_ and linkType_; the write thread steps the two KCP channels and sends what tickStep
 * collects for the current state. These threads and the callers share that state under mutex_,
 * with engineWake_ waking the threads and readable_ waking connect and read. init must succeed
 * before connect or listen, and it clears the raw receiver, so setUnreliable comes after it.
 */
#include "p2p_session.h"

#include <cjson/cJSON.h>
#include <pthread.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "p2p_address_table.h"
#include "platform/app_exit.h"
#include "wire/little_endian.h"

namespace devlink {

namespace {

// KCP drops input whose conversation number differs from its own, so both ends must use the same
// pair, one number for each channel.
constexpr IUINT32 kConvKcp1 = 0x11223344;
constexpr IUINT32 kConvKcp2 = 0x11223345;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

timeval wallClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return now;
}

// The cast keeps the low 32 bits, so the value wraps about every 49.7 days. KCP compares its times
// by signed difference, which carries it over the wrap.
IUINT32 wallClockMs() {
  const auto now = wallClock();
  return static_cast<IUINT32>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                              static_cast<uint64_t>(now.tv_usec) / 1000);
}

// Microseconds of the wall clock in 32-bit wrap-around, as the delay test carries it.
uint32_t wrappedMicros(uint32_t seconds, uint32_t micros) { return seconds * 1000000u + micros; }

// 40001..59999, spread by time and a random draw as the devices' library does. One generator
// for the process, locked: sessions of several engines connect at once.
uint16_t requestedPort() {
  static std::mutex mutex;
  static std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
  uint32_t draw = 0;
  {
    std::lock_guard lock(mutex);
    draw = static_cast<uint32_t>(random());
  }
  // Multiplied as unsigned so that overflow wraps in a defined way; the cast then makes about half
  // the values negative.
  const auto p = static_cast<int32_t>(draw * 1103514345u);
  const auto t = static_cast<int32_t>(std::time(nullptr));
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(p) + static_cast<uint32_t>(t));
  // The remainder keeps the sign of sum, so it lies in -9999..9999. A sum of -12345 leaves -2345
  // and gives port 47655.
  return static_cast<uint16_t>(50000 + sum % 10000);
}

// Accepts exactly two entries whose IP and port are both strings; a single bad entry rejects the
// whole list, so the caller never gets half of it.
std::optional<std::array<UdpEndpoint, 2>> parseServers(const std::string& text) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(
      cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
  if (!cJSON_IsArray(json.get()) || cJSON_GetArraySize(json.get()) != 2) return std::nullopt;
  std::array<UdpEndpoint, 2> servers;
  for (int i = 0; i < 2; ++i) {
    const cJSON* entry = cJSON_GetArrayItem(json.get(), i);
    const cJSON* ip = cJSON_GetObjectItem(entry, "IP");
    const cJSON* port = cJSON_GetObjectItem(entry, "Port");
    if (!cJSON_IsString(ip) || !cJSON_IsString(port)) return std::nullopt;
    char* end = nullptr;
    const long number = std::strtol(port->valuestring, &end, 10);
    // Text left after the digits, as in "80x", makes *end non-zero, and an empty port reads as 0,
    // so both are refused.
    if (*end || number <= 0 || number > 65535) return std::nullopt;
    auto endpoint = UdpEndpoint::parse(ip->valuestring, static_cast<uint16_t>(number));
    if (!endpoint) return std::nullopt;
    servers[static_cast<size_t>(i)] = *endpoint;
  }
  return servers;
}

std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

P2PSession::P2PSession(SocketFactory factory) : factory_(std::move(factory)) {}

P2PSession::~P2PSession() { end(); }

// Releases the session first, then stops and joins the threads. It must not run on either engine
// thread, for instance from a raw receiver, because a thread cannot join itself.
void P2PSession::end() {
  std::shared_ptr<UdpSocket> socket;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    socket = releaseSession();
  }
  std::lock_guard threads(threadsMutex_);
  running_ = false;
  { std::lock_guard lock(mutex_); }
  // The empty lock just above makes a thread that still saw running_ as true reach its wait before
  // this notify, so it cannot sleep through it.
  engineWake_.notify_all();
  // mutex_ is free during the joins, since both threads may need it once more before they leave
  // their loops.
  if (readThread_.joinable()) readThread_.join();
  if (writeThread_.joinable()) writeThread_.join();
}

P2PSession& P2PSession::shared() {
  static P2PSession session;
  // The static initialiser registers the exit hook once, on the first call, after the session it
  // ends has been constructed.
  [[maybe_unused]] static const bool endsWithTheApp =
      (platform::AppExit::add([] { session.end(); }), true);
  return session;
}

// Drops any session in progress, resets the link state and loads the server list, then starts the
// threads if they are not running yet. Returns 0, or -1 for a bad list, an ended session or a
// thread that could not start. The local address set by setLocalIP is cleared too, while the stage
// observer stays.
int P2PSession::init(const std::string& serversJson) {
  std::printf("\t\t P2P_Init linux 201808271809\n\r");
  std::shared_ptr<UdpSocket> socket;
  bool parsed = false;
  {
    std::lock_guard lock(mutex_);
    socket = releaseSession();
    relayInfoCount_ = 0;
    relayFixed_ = false;
    servers_ = {};
    localIp_.clear();
    peerUid_.clear();
    linkType_ = 0;
    delayMs_ = -1;
    unreliableCallback_ = nullptr;
    initialised_ = false;
    if (auto servers = parseServers(serversJson); servers && !ended_) {
      servers_ = *servers;
      initialised_ = parsed = true;
    }
  }
  // Waits with mutex_ released: the read thread needs that lock before it lets go of the old
  // socket, so waiting under it would run to the time limit.
  waitForSocketRelease(std::move(socket));
  if (!parsed) return -1;
  // An end() meanwhile either finds the threads to join or keeps them from starting.
  std::lock_guard threads(threadsMutex_);
  {
    std::lock_guard lock(mutex_);
    if (ended_) return -1;
  }
  // exchange returns the earlier value, so a repeated init keeps the two threads of the first one.
  if (running_.exchange(true)) return 0;
  try {
    readThread_ = std::thread([this] { p2pReadTask(); });
    pthread_setname_np(readThread_.native_handle(), "p2pReadTask");
    writeThread_ = std::thread([this] { p2pWriteTask(); });
    pthread_setname_np(writeThread_.native_handle(), "p2pWriteTask");
  } catch (const std::system_error&) {
    // If only the first thread started, clearing running_ ends its loop, and it must be joined
    // because overwriting or destroying a joinable std::thread terminates the program.
    running_ = false;
    if (readThread_.joinable()) readThread_.join();
    return -1;
  }
  return 0;
}

int P2PSession::setUnreliable(RawReceiver receiver) {
  std::lock_guard lock(mutex_);
  unreliableCallback_ = std::move(receiver);
  return 0;
}

void P2PSession::setStageObserver(StageObserver observer) {
  std::lock_guard lock(mutex_);
  stageObserver_ = std::move(observer);
}

// Reports each stage once per link: stage value 2 owns bit 4 in stagesReached_, and startLink
// clears the bits. The observer runs with mutex_ held, so it must not call back into the session.
void P2PSession::reachStage(P2PConnectStage stage) {
  const uint32_t bit = 1u << static_cast<uint32_t>(stage);
  if (role_ == P2PRoleNone || (stagesReached_ & bit)) return;
  stagesReached_ |= bit;
  if (stageObserver_) stageObserver_(stage);
}

// Opens the socket and enters the first state of the role; the caller holds mutex_. Returns -4
// when not initialised or already in use, -2 for an empty or overlong uid and -1 for a socket
// failure. No member changes until the socket is bound and its port known, so a failed call leaves
// the session idle.
int P2PSession::begin(const std::string& uid, P2PRole role) {
  if (!initialised_ || state_ != P2PStateIdle || role_ != P2PRoleNone) return -4;
  if (uid.empty() || uid.size() > kUidMax) return -2;
  auto socket = factory_ ? factory_() : std::make_shared<UdpSocket>();
  if (!socket || !socket->valid()) return -1;
  if (role == P2PRoleClient) {
    // A taken port is not an error: the system then picks one.
    if (!socket->bind({0, requestedPort()})) socket->bind({0, 0});
    const uint8_t empty[kP2PHeadSize] = {};
    socket->sendTo(servers_[0], empty, sizeof empty);
  } else {
    // Port 0 lets the system choose. Without a local address the device binds to any interface,
    // and an address that does not parse fails the call.
    const auto local = localIp_.empty() ? UdpEndpoint{} : UdpEndpoint::parse(localIp_, 0);
    if (!local || !socket->bind(*local)) return -1;
  }
  // The port is read back because the system may have chosen it, and the login and connect
  // messages have to name the real one.
  const auto local = socket->localEndpoint();
  if (!local) {
    std::printf("getsockname() failed: %s\n", std::strerror(errno));
    return -1;
  }
  peerUid_ = uid;
  localPort_ = local->port;
  sock_ = std::move(socket);
  // The device's login names the address it is bound to, so clients on its network reach it
  // directly.
  if (role == P2PRoleServer && !localIp_.empty()) addLocalP2PAddress(*local);
  startLink();
  state_ = role == P2PRoleClient ? P2PStateClientConnecting : P2PStateServerLogin;
  role_ = role;
  // Wakes both threads at once instead of after their idle wait of up to 80 ms.
  tickNow();
  return 0;
}

// Starts the client role and blocks until the link is up, the session is closed or kConnectWait
// runs out. The threads do the actual work while the wait has mutex_ released.
int P2PSession::connect(const std::string& uid) {
  {
    std::unique_lock lock(mutex_);
    if (const int result = begin(uid, P2PRoleClient)) return result;
    // becomeConnected and releaseSession both notify readable_, so success and a close by another
    // caller each end the wait early.
    readable_.wait_for(lock, kConnectWait,
                       [&] { return state_ == P2PStateClientConnected || role_ != P2PRoleClient; });
    if (state_ == P2PStateClientConnected) {
      sendPacketData();
      return 0;
    }
    if (role_ != P2PRoleClient) return -4;  // closed meanwhile by another caller
  }
  // Reached on a timeout only. close takes mutex_ itself, so the locked scope has to end first.
  close();
  return -4;
}

// Resets everything that belongs to one peer but keeps the socket, the uid and localAddrs_, so
// serveNextClient can use it without a new login.
void P2PSession::startLink() {
  releaseChannels();
  // this comes back as the user pointer of p2p_udp_output, which needs it to find the session.
  kcp1_ = ikcp_create(kConvKcp1, this);
  kcp2_ = ikcp_create(kConvKcp2, this);
  ikcp_setoutput(kcp1_, &P2PSession::p2p_udp_output);
  ikcp_setoutput(kcp2_, &P2PSession::p2p_udp_output);
  // Only kcp2_ is tuned for low delay, with a 10 ms interval, early resend and no congestion
  // window; kcp1_ keeps KCP's defaults.
  ikcp_nodelay(kcp2_, 1, 10, 1, 1);
  relayFixed_ = false;
  candidates_.clear();
  peerAddr_.reset();
  linkType_ = 0;
  tickCount_ = 0;
  silenceCount_ = 0;
  delayMs_ = -1;
  stagesReached_ = 0;
}

void P2PSession::releaseChannels() {
  if (kcp2_) ikcp_release(kcp2_);
  if (kcp1_) ikcp_release(kcp1_);
  // Nulled so that a second release does nothing and the handlers can test for a missing channel.
  kcp2_ = kcp1_ = nullptr;
}

int P2PSession::listen(const std::string& uid) {
  std::lock_guard lock(mutex_);
  return begin(uid, P2PRoleServer);
}

// Lets a device drop its client and wait for another on the same socket and login. The new KCP
// blocks matter because the next client's sequence numbers start from zero again. Returns -1 for a
// client, without a role or before the login was answered.
int P2PSession::serveNextClient() {
  std::lock_guard lock(mutex_);
  if (role_ != P2PRoleServer || state_ == P2PStateServerLogin) return -1;
  startLink();
  state_ = P2PStateServerOnline;
  readable_.notify_all();
  return 0;
}

// Takes one message from a KCP channel without blocking, or on kcp2 waits up to waitMs for one.
// Returns -1 when not connected and 0 for other channels, otherwise the result of the KCP receive.
// stop is called with mutex_ held, so it must not call the session.
int P2PSession::read(int channel, char* buffer, int length, int waitMs,
                     const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);
  if (channel == P2PChannelKcp2 && waitMs > 0) {
    readable_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
      // connected() comes first because kcp2_ is null while there is no session.
      return (connected() && ikcp_peeksize(kcp2_) >= 0) || (stop && stop());
    });
  }
  if (!connected()) return -1;
  if (channel == P2PChannelKcp1) return ikcp_recv_polled(kcp1_, buffer, length);
  if (channel != P2PChannelKcp2) return 0;
  return ikcp_recv_polled(kcp2_, buffer, length);
}

void P2PSession::wakeReaders() {
  // Taking the lock orders the caller's change of a reader's stop before the reader's check.
  { std::lock_guard lock(mutex_); }
  readable_.notify_all();
}

int P2PSession::write(int channel, const char* data, unsigned int length) {
  std::lock_guard lock(mutex_);
  if (!connected()) return -1;
  if (channel == P2PChannelKcp1 || channel == P2PChannelKcp2) {
    // The longest message KCP can split: IKCP_MAX_FRAGMENTS segments of mss bytes. kcp1_'s mss
    // serves for both channels, since neither has its MTU changed.
    if (length > static_cast<unsigned>(IKCP_MAX_FRAGMENTS) * kcp1_->mss) return -2;
    // Refuses new stream data while more than 4 segments are unsent or unacknowledged, so a slow
    // link does not build up delay. The test comes before queueing: with 4 waiting, a message of
    // several segments is still accepted.
    if (channel == P2PChannelKcp2 && ikcp_waitsnd(kcp2_) > 4) return -1;
    // This only queues the data; the write thread's ikcp_update sends it.
    return ikcp_send(channel == P2PChannelKcp1 ? kcp1_ : kcp2_, data, static_cast<int>(length));
  }
  if (channel == P2PChannelRaw) {
    // Raw data skips KCP and goes out at once as a single datagram, with no resend if it is lost.
    return sendData(P2PChannelRaw, {reinterpret_cast<const uint8_t*>(data), length});
  }
  return 0;
}

int P2PSession::linkType() const {
  std::lock_guard lock(mutex_);
  // -1 doubles as the sign of no connection, which P2PHelper::P2P_Close relies on.
  return connected() ? linkType_ : -1;
}

int P2PSession::delayMs() const {
  std::lock_guard lock(mutex_);
  return delayMs_;
}

// Takes effect at the next listen. init clears the address, so it has to be set after init.
int P2PSession::setLocalIP(const std::string& ip) {
  if (ip.size() > kUidMax) return -1;
  std::lock_guard lock(mutex_);
  localIp_ = ip;
  return 0;
}

int P2PSession::close() {
  std::shared_ptr<UdpSocket> socket;
  int result;
  {
    std::lock_guard lock(mutex_);
    result = closeLocked(socket);
  }
  // Done after mutex_ is released, because the read thread may need that lock to give up the
  // socket.
  waitForSocketRelease(std::move(socket));
  return result;
}

P2PSessionState P2PSession::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<UdpEndpoint> P2PSession::localEndpoint() const {
  std::lock_guard lock(mutex_);
  if (!sock_) return std::nullopt;
  return sock_->localEndpoint();
}

std::optional<UdpEndpoint> P2PSession::peerEndpoint() const {
  std::lock_guard lock(mutex_);
  return peerAddr_;
}

int P2PSession::closeLocked(std::shared_ptr<UdpSocket>& socket) {
  localPort_ = 0;
  tickCount_ = 0;
  silenceCount_ = 0;
  role_ = P2PRoleNone;
  // Read before releaseSession puts state_ back to idle. It depends on the order of the state
  // values: those below P2PStateServerPunching do not count as a session.
  const bool inSession = state_ >= P2PStateServerPunching;
  // A device role still logging in is stopped too, but that is not a session to report.
  if (state_ != P2PStateIdle) socket = releaseSession();
  return inSession ? 0 : -1;
}

// Returns the session to idle and hands its socket to the caller, who waits for the descriptor to
// close once mutex_ is free. It is called with mutex_ held.
std::shared_ptr<UdpSocket> P2PSession::releaseSession() {
  auto socket = std::move(sock_);
  sock_.reset();
  releaseChannels();
  localAddrs_.clear();
  candidates_.clear();
  peerAddr_.reset();
  linkType_ = -1;
  localPort_ = 0;
  tickCount_ = 0;
  silenceCount_ = 0;
  role_ = P2PRoleNone;
  state_ = P2PStateIdle;
  // Ends a connect that is still waiting, which then sees that its role is gone.
  readable_.notify_all();
  return socket;
}

void P2PSession::waitForSocketRelease(std::shared_ptr<UdpSocket> socket) const {
  // On the read thread itself there is nothing to wait for: deliver runs after that thread has
  // dropped its own reference.
  if (!socket || std::this_thread::get_id() == readThread_.get_id()) return;
  // The receive thread holds the socket for at most one 100 ms wait; after it lets go the
  // descriptor is closed, so a caller's close leaves none behind.
  std::weak_ptr<UdpSocket> watch = socket;
  socket.reset();
  // At most 150 polls of 2 ms, so a caller is held for about 300 ms even if some holder keeps the
  // socket longer.
  for (int waited = 0; !watch.expired() && waited < 300; waited += 2) sleepMs(2);
}

// Receives with mutex_ released, holding its own reference to the socket so that the descriptor
// stays open, and its number unused by others, until receiveFrom returns.
void P2PSession::p2pReadTask() {
  std::vector<uint8_t> buffer(kP2PDatagramMax);
  while (running_) {
    std::shared_ptr<UdpSocket> socket;
    {
      std::unique_lock lock(mutex_);
      // Idle, it looks again every 80 ms, and at once when a session begins.
      engineWake_.wait_for(lock, std::chrono::milliseconds(80),
                           [&] { return !running_ || (state_ != P2PStateIdle && sock_); });
      if (state_ != P2PStateIdle) socket = sock_;
    }
    if (!socket) continue;
    UdpEndpoint from;
    // The 100 ms limit lets the loop notice a stop or a changed session even when nothing arrives.
    const int n = socket->receiveFrom(buffer.data(), buffer.size(), from, 100);
    // Drops timeouts, errors and bare heads, such as the one begin sends to the first server. The
    // head size is cast to int because a negative n compared with a size_t would look huge.
    if (n <= static_cast<int>(kP2PHeadSize)) continue;
    {
      std::lock_guard lock(mutex_);
      // A datagram from the socket of an earlier session must not reach the handlers of the next
      // one.
      if (socket != sock_) continue;  // the session ended while this waited
    }
    // Released before deliver, so a close made from the raw receiver does not find this thread
    // holding the socket.
    socket.reset();
    deliver({buffer.data(), static_cast<size_t>(n)}, from);
  }
}

// Parses one datagram and handles it under mutex_, but calls the raw receiver after unlocking, so
// the receiver may use the session. The payload it gets is a view that is valid only during the
// call.
void P2PSession::deliver(std::span<const uint8_t> bytes, const UdpEndpoint& from) {
  const auto datagram = P2PDatagram::parse(bytes);
  if (!datagram) return;
  std::optional<RawDelivery> raw;
  {
    std::lock_guard lock(mutex_);
    if (state_ == P2PStateIdle) return;
    raw = dispatch(*datagram, from);
  }
  if (raw) {
    raw->receiver(reinterpret_cast<const char*>(raw->payload.data()),
                  static_cast<int>(raw->payload.size()));
  }
}

// Routes a datagram by its type with mutex_ held. Only data can yield a RawDelivery, which deliver
// then passes on; unknown types are ignored.
std::optional<P2PSession::RawDelivery> P2PSession::dispatch(const P2PDatagram& datagram,
                                                            const UdpEndpoint& from) {
  switch (datagram.head.type) {
    case P2PMsgLoginReply:
      handleServerLoginRespose(datagram, from);
      break;
    case P2PMsgConnectReply:
      handleClientConnectSuccessRespose(datagram, from);
      break;
    case P2PMsgConnectInfo:
      handleClientConnectServerInfo(datagram, from);
      break;
    case P2PMsgShakehand:
      handleShakehand(datagram, from);
      break;
    case P2PMsgShakehandReply:
      handleShakehandRespose(datagram, from);
      break;
    case P2PMsgData:
      // In this switch only data, heartbeats and relayed data reset the silence count; the client
      // closes its session when that count grows too high.
      silenceCount_ = 0;
      return handleDataTrans(datagram, datagram.payload, from, P2PLinkPublic);
    case P2PMsgHeartbeat:
      silenceCount_ = 0;
      handleHeartBeat(datagram, from);
      break;
    case P2PMsgRelayInfo:
      // The first relay requests go unanswered, which leaves direct shakehands time to set the
      // peer before a relay is taken.
      if (role_ == P2PRoleServer && ++relayInfoCount_ > kRelayInfoAnswerAfter) {
        handleClientRelayInfo(datagram, from);
      }
      break;
    case P2PMsgRelayReply:
      if (role_ == P2PRoleClient) handleServerRelayResposeInfo(datagram, from);
      break;
    case P2PMsgRelayedToDevice:
    case P2PMsgRelayedToApp: {
      silenceCount_ = 0;
      const auto forRole =
          datagram.head.type == P2PMsgRelayedToDevice ? P2PRoleServer : P2PRoleClient;
      // Each relayed type has one direction, so a frame meant for the other role is dropped.
      if (role_ != forRole) break;
      return handleDataTrans(datagram, datagram.relayedPayload(peerUid_), from, P2PLinkRelay);
    }
    case P2PMsgDelayTest:
      std::printf("DELAY_TEST ... \n");
      break;
    default:
      break;
  }
  return std::nullopt;
}

void P2PSession::handleServerLoginRespose(const P2PDatagram& datagram, const UdpEndpoint& from) {
  if (role_ != P2PRoleServer || state_ != P2PStateServerLogin || !isServer(from)) return;
  const auto message = P2PMessage::parse(datagram.payload);
  // All three have to hold: a parsed message, the full key set and this session's uid. Until then
  // handleServerLogin repeats the login on every pass.
  if (message && message->hasAll({"PublicIP", "PublicPort", "Key", "Uid"}) && matchesUid(message)) {
    state_ = P2PStateServerOnline;
  }
}

void P2PSession::handleClientConnectSuccessRespose(const P2PDatagram& datagram,
                                                   const UdpEndpoint& from) {
  if (role_ != P2PRoleClient || !isServer(from)) return;
  const auto message = P2PMessage::parse(datagram.payload);
  if (!message ||
      !message->hasAll({"PublicIP", "PublicPort", "Key", "Uid", "Online", "NatType", "PeerPublicIP",
                        "PeerPublicPort", "PeerLocalIP", "PeerLocalPort", "RelayAddress"})) {
    return;
  }
  for (const auto& candidate : message->peerCandidates()) addClientP2PAddress(candidate);
  // A late or repeated reply may still add candidates, but must not take a session that is already
  // further on back to punching. The comparison relies on the order of the state values.
  if (state_ < P2PStateClientPunching) {
    state_ = P2PStateClientPunching;
    tickNow();
  }
  reachStage(P2PConnectStage::Answered);
}

void P2PSession::handleClientConnectServerInfo(const P2PDatagram& datagram,
                                               const UdpEndpoint& from) {
  if (role_ != P2PRoleServer || !isServer(from)) return;
  const auto message = P2PMessage::parse(datagram.payload);
  if (!message || !message->hasAll({"Key", "Uid", "PeerPublicPort", "PeerPublicIP", "NatType",
                                    "PeerLocalIP", "PeerLocalPort", "RelayAddress"})) {
    return;
  }
  for (const auto& candidate : message->peerCandidates()) addServerP2PAddress(candidate);
  // As on the client side, only a device that is not yet punching or connected changes state here.
  if (state_ < P2PStateServerPunching) {
    state_ = P2PStateServerPunching;
    tickNow();
  }
}

// Feeds a payload to its channel. Data arriving before a peer is chosen proves that a path works,
// so its sender becomes the peer with assumedLink as the link type, and the session counts as
// connected. Returns a delivery for the raw channel only.
std::optional<P2PSession::RawDelivery> P2PSession::handleDataTrans(const P2PDatagram& datagram,
                                                                   std::span<const uint8_t> payload,
                                                                   const UdpEndpoint& from,
                                                                   int32_t assumedLink) {
  const int16_t channel = datagram.head.channel;
  // A relay assignment names where the stream goes: only the servers and relays may send one.
  if (channel == P2PChannelRelayAddress && !isServer(from) && !isRelay(from)) return std::nullopt;
  if (!peerAddr_) {
    if (!relayFixed_) {
      peerAddr_ = from;
      linkType_ = assumedLink;
    }
    becomeConnected();
  }
  const auto* bytes = reinterpret_cast<const char*>(payload.data());
  const auto size = static_cast<long>(payload.size());
  switch (channel) {
    case P2PChannelKcp1:
      if (kcp1_) ikcp_input(kcp1_, bytes, size);
      break;
    case P2PChannelKcp2:
      if (kcp2_) ikcp_input(kcp2_, bytes, size);
      // ikcp_peeksize is negative until all segments of a message have arrived, so readers wake
      // only for one they can take whole.
      if (kcp2_ && ikcp_peeksize(kcp2_) >= 0) readable_.notify_all();
      break;
    case P2PChannelRaw:
      // The receiver is copied into the delivery, so a setUnreliable after the unlock cannot
      // destroy it during the call.
      if (unreliableCallback_) return RawDelivery{unreliableCallback_, payload};
      break;
    case P2PChannelDelayTest:
      handleDelayTest(payload);
      break;
    case P2PChannelRelayAddress:
      handleRelayAddress(datagram, payload, from, datagram.head.type == P2PMsgData);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void P2PSession::handleRelayAddress(const P2PDatagram& datagram, std::span<const uint8_t> payload,
                                    const UdpEndpoint& from, bool echo) {
  // Goes back with the same head and payload, before the content is checked; only a datagram that
  // came directly, not relayed, is echoed.
  if (echo) sendTo(from, encodeP2PDatagram(datagram.head, payload));
  const auto message = P2PMessage::parse(payload);
  if (!message || !message->hasAll({"ip", "port"})) return;
  const auto port = message->number("port");
  const auto ip = message->text("ip");
  if (!ip || !port || *port <= 0 || *port > 65535) return;
  if (auto relay = UdpEndpoint::parse(*ip, static_cast<uint16_t>(*port))) {
    peerAddr_ = *relay;
    linkType_ = P2PLinkRelay;
    // From here on choosePeer keeps this relay, even when a direct shakehand arrives, until the
    // link is reset.
    relayFixed_ = true;
  }
}

void P2PSession::handleDelayTest(std::span<const uint8_t> payload) {
  if (payload.size() != 8) return;
  if (role_ == P2PRoleServer) {
    sendData(P2PChannelDelayTest, payload);  // the device returns it as it came
    return;
  }
  const auto now = wallClock();
  const uint32_t sent = wrappedMicros(getLittleEndian<uint32_t>(payload.data()),
                                      getLittleEndian<uint32_t>(payload.data() + 4));
  const uint32_t nowMicros =
      wrappedMicros(static_cast<uint32_t>(now.tv_sec), static_cast<uint32_t>(now.tv_usec));
  // Unsigned subtraction stays right when the 32-bit microseconds wrap, about every 71.6 minutes.
  // Sent at 10 s and 999000 µs, returned at 11 s and 24000 µs: 11024000 - 10999000 = 25000 µs, so
  // 25 ms.
  const auto roundTrip = static_cast<int>((nowMicros - sent) / 1000u);
  // Keeps the smallest round trip of the link: after 25, a sample of 40 changes nothing and one of
  // 18 replaces it. -1 means none was measured yet.
  if (delayMs_ < 0 || delayMs_ > roundTrip) delayMs_ = roundTrip;
  std::printf("\n\n   延时时间  ......  延时时间=%d ms  \n\n", delayMs_);
}

void P2PSession::handleShakehand(const P2PDatagram& datagram, const UdpEndpoint& from) {
  const auto message = P2PMessage::parse(datagram.payload);
  const auto type = message ? message->number("Type") : std::nullopt;
  if (!type || !matchesUid(message)) return;
  // A device counts itself connected as soon as a shakehand arrives, whereas a client waits for
  // the reply to its own.
  if (role_ == P2PRoleServer) becomeConnected();
  choosePeer(from, *type);
  // choosePeer refuses a type outside the known range, which can leave no peer to answer.
  if (!peerAddr_) return;
  const auto reply = P2PMessages::probe(peerUid_, linkType_);
  // The reply goes to the chosen peer with the chosen link type, not necessarily to the sender. A
  // public shakehand that arrives after a local one is therefore answered over the local address.
  sendTo(*peerAddr_,
         encodeP2PDatagram({P2PMsgShakehandReply, datagram.head.channel, datagram.head.reserved},
                           bytesOf(reply)));
  sendTo(servers_[0], encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_)));
  sendTo(servers_[1], encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_)));
}

void P2PSession::handleShakehandRespose(const P2PDatagram& datagram, const UdpEndpoint& from) {
  const auto message = P2PMessage::parse(datagram.payload);
  const auto type = message ? message->number("Type") : std::nullopt;
  if (!type || !matchesUid(message)) return;
  // A reply shows that both directions work, since it answers a shakehand that got through.
  becomeConnected();
  choosePeer(from, *type);
}

void P2PSession::handleHeartBeat(const P2PDatagram& datagram, const UdpEndpoint& from) {
  // Heartbeats from the servers say nothing about a peer, and one from elsewhere counts only while
  // no peer is known.
  if (peerAddr_ || relayFixed_ || isServer(from)) return;
  if (!matchesUid(P2PMessage::parse(datagram.payload))) return;
  peerAddr_ = from;
  linkType_ = P2PLinkPublic;
  becomeConnected();
}

void P2PSession::handleClientRelayInfo(const P2PDatagram& datagram, const UdpEndpoint& from) {
  const auto message = P2PMessage::parse(datagram.payload);
  if (!message || !message->hasAll({"Key", "Uid"}) || !matchesUid(message)) return;
  // A direct peer already in use is kept, but the relay request is answered either way.
  if (!peerAddr_) {
    peerAddr_ = from;
    linkType_ = P2PLinkRelay;
    becomeConnected();
  }
  // text("Uid") can be dereferenced because matchesUid has already compared it; the key may have
  // another type, and then goes back empty.
  sendTo(from, encodeP2PControl(P2PMsgRelayReply,
                                P2PMessages::relayProbe(*message->text("Uid"),
                                                        message->text("Key").value_or(""))));
}

void P2PSession::handleServerRelayResposeInfo(const P2PDatagram& datagram,
                                              const UdpEndpoint& from) {
  const auto message = P2PMessage::parse(datagram.payload);
  if (!message || !message->hasAll({"Key", "Uid"}) || !matchesUid(message)) return;
  // The relay is only a fallback: it is taken when no peer exists yet, and only from an address
  // the servers listed as a relay.
  if (peerAddr_ || relayFixed_ || !isRelay(from)) return;
  peerAddr_ = from;
  linkType_ = P2PLinkRelay;
  becomeConnected();
}

// Each pass steps KCP and the state machine under mutex_ and sends the collected datagrams after
// unlocking, because repeats with pauses would otherwise hold up callers and the read thread.
void P2PSession::p2pWriteTask() {
  while (running_) {
    std::vector<Outgoing> out;
    std::shared_ptr<UdpSocket> socket, closedSocket;
    bool fast;
    {
      std::unique_lock lock(mutex_);
      // Without a role, nothing to step: it looks again every 80 ms, and at once at a begin.
      if (role_ == P2PRoleNone) {
        engineWake_.wait_for(lock, std::chrono::milliseconds(80),
                             [&] { return !running_ || role_ != P2PRoleNone; });
        continue;
      }
      // Cleared before the step, so a tickNow raised while this pass is sending still cuts the
      // wait at its end short.
      tickNow_ = false;
      // KCP sends its due segments from inside this call, through p2p_udp_output, so mutex_ has to
      // be held.
      if (kcp1_) ikcp_update(kcp1_, wallClockMs());
      if (kcp2_) ikcp_update(kcp2_, wallClockMs());
      out = tickStep(closedSocket);
      // Read after tickStep, which may have closed the session; the socket is then null and
      // nothing collected is sent.
      socket = sock_;
      fast = connected();
    }
    for (const auto& o : out) {
      for (int i = 0; socket && i < o.repeat; ++i) {
        socket->sendTo(o.to, o.bytes.data(), o.bytes.size());
        if (o.pauseMs) sleepMs(o.pauseMs);
      }
    }
    // Dropped before the waits below, so that this reference does not delay a close made by
    // another thread.
    socket.reset();
    waitForSocketRelease(std::move(closedSocket));
    std::unique_lock lock(mutex_);
    // The pace is 5 ms when connected and 80 ms otherwise, unless tickNow cuts in. The tick
    // counters count passes, so their real time depends on this.
    engineWake_.wait_for(lock, std::chrono::milliseconds(fast ? 5 : 80),
                         [&] { return !running_ || tickNow_; });
  }
}

std::vector<P2PSession::Outgoing> P2PSession::tickStep(std::shared_ptr<UdpSocket>& closedSocket) {
  std::vector<Outgoing> out;
  switch (state_) {
    case P2PStateServerLogin:
      handleServerLogin(out);
      break;
    case P2PStateServerOnline:
      handleServerLoginHeartBeat(out);
      break;
    case P2PStateServerPunching:
      handleServerPunching(out);
      break;
    case P2PStateServerConnected:
      handleServerConnectedHeartBeat(out);
      break;
    case P2PStateClientConnecting:
      handleClientConnecting(out);
      break;
    case P2PStateClientPunching:
      handleClientPunching(out);
      break;
    case P2PStateClientConnected:
      handleClientConnectedHeartBeat(out, closedSocket);
      break;
    default:
      break;
  }
  return out;
}

void P2PSession::handleServerLogin(std::vector<Outgoing>& out) {
  toServers(out,
            encodeP2PControl(P2PMsgLogin, P2PMessages::login(localIps(), peerUid_, localPort_)));
}

void P2PSession::handleServerLoginHeartBeat(std::vector<Outgoing>& out) {
  // The first heartbeat comes on pass number kDeviceHeartbeatTicks; the earlier passes only count.
  if (++tickCount_ < kDeviceHeartbeatTicks) return;
  tickCount_ = 0;
  toServers(out, encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_)));
  toServers(out, encodeP2PControl(P2PMsgNatReport, P2PMessages::natReport(peerUid_)));
}

void P2PSession::handleServerPunching(std::vector<Outgoing>& out) {
  for (const auto& candidate : candidates_) {
    // A relay gets a punch message, while a direct candidate gets a shakehand that carries its own
    // kind, which the client returns to choosePeer as the type.
    if (candidate.kind == P2PLinkRelay) {
      out.push_back({candidate.endpoint,
                     encodeP2PControl(P2PMsgPunch, P2PMessages::probe(peerUid_, P2PLinkRelay))});
    } else {
      const bool local = candidate.kind == P2PLinkLocal;
      out.push_back(
          {candidate.endpoint,
           encodeP2PControl(P2PMsgShakehand, P2PMessages::probe(peerUid_, candidate.kind)),
           local ? 10 : 1, local ? 5 : 0});
    }
  }
  toServers(out, encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_)));
}

void P2PSession::handleServerConnectedHeartBeat(std::vector<Outgoing>& out) {
  if (++tickCount_ < kDeviceHeartbeatTicks) return;
  tickCount_ = 0;
  const auto heartbeat = encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_));
  toServers(out, heartbeat);
  // The peer gets a heartbeat as well, which resets the silence count on the client's side.
  if (peerAddr_) out.push_back({*peerAddr_, heartbeat});
}

void P2PSession::handleClientConnecting(std::vector<Outgoing>& out) {
  // Sent on every pass until a reply moves the state on, since a datagram may be lost. localIps()
  // is empty for a client, because only a device records its bound address.
  toServers(out, encodeP2PControl(P2PMsgConnectRequest,
                                  P2PMessages::connectRequest(localIps(), peerUid_, localPort_)));
  reachStage(P2PConnectStage::Requested);
}

void P2PSession::handleClientPunching(std::vector<Outgoing>& out) {
  for (const auto& candidate : candidates_) {
    out.push_back(
        {candidate.endpoint,
         candidate.kind == P2PLinkRelay
             ? encodeP2PControl(P2PMsgRelayInfo, P2PMessages::relayProbe(peerUid_, ""))
             : encodeP2PControl(P2PMsgShakehand, P2PMessages::probe(peerUid_, candidate.kind))});
  }
  // The request goes on during punching, so a later reply can still bring more candidates.
  toServers(out, encodeP2PControl(P2PMsgConnectRequest,
                                  P2PMessages::connectRequest({""}, peerUid_, localPort_)));
  if (!candidates_.empty()) reachStage(P2PConnectStage::Punched);
}

// Once every kHeartbeatTicks passes, sends delay tests and heartbeats and counts a silent period.
// Incoming data or heartbeats set that count back to 0.
void P2PSession::handleClientConnectedHeartBeat(std::vector<Outgoing>& out,
                                                std::shared_ptr<UdpSocket>& closedSocket) {
  if (++tickCount_ < kHeartbeatTicks) return;
  sendPacketData();
  // Closes on the first period beyond kSilentPeriods without a reset. The socket goes to the write
  // thread, which waits for its release after unlocking.
  if (++silenceCount_ > kSilentPeriods) {
    closeLocked(closedSocket);
    return;
  }
  tickCount_ = 0;
  const auto heartbeat = encodeP2PControl(P2PMsgHeartbeat, P2PMessages::heartbeat(peerUid_));
  toServers(out, heartbeat);
  if (peerAddr_) out.push_back({*peerAddr_, heartbeat});
}

void P2PSession::toServers(std::vector<Outgoing>& out, const std::vector<uint8_t>& bytes) const {
  for (const auto& server : servers_) out.push_back({server, bytes});
}

bool P2PSession::connected() const {
  return state_ == P2PStateClientConnected || state_ == P2PStateServerConnected;
}

bool P2PSession::matchesUid(const std::optional<P2PMessage>& message) const {
  // A message without a string "Uid" compares as nullopt, which never equals peerUid_.
  return message && message->text("Uid") == peerUid_;
}

bool P2PSession::isServer(const UdpEndpoint& from) const {
  return from == servers_[0] || from == servers_[1];
}

bool P2PSession::isRelay(const UdpEndpoint& from) const {
  for (const auto& candidate : candidates_) {
    if (candidate.kind == P2PLinkRelay && candidate.endpoint == from) return true;
  }
  return false;
}

void P2PSession::becomeConnected() {
  // Must come while a role is set, since reachStage ignores calls without one.
  reachStage(P2PConnectStage::Connected);
  const P2PSessionState before = state_;
  if (role_ == P2PRoleClient) state_ = P2PStateClientConnected;
  if (role_ == P2PRoleServer) state_ = P2PStateServerConnected;
  // KCP's clock runs at the connected pace from the first segment on.
  if (state_ != before) tickNow();
  readable_.notify_all();
}

void P2PSession::tickNow() {
  tickNow_ = true;
  engineWake_.notify_all();
}

void P2PSession::choosePeer(const UdpEndpoint& from, long type) {
  if (type < P2PLinkLocal || type > P2PLinkRelay || relayFixed_) return;
  // A lower link type wins and a tie keeps the present peer: with a relay in use a public address
  // replaces it, and a second public one is ignored.
  if (peerAddr_ && type >= linkType_) return;
  peerAddr_ = from;
  linkType_ = static_cast<int32_t>(type);
}

void P2PSession::addClientP2PAddress(const P2PCandidate& candidate) {
  addP2PAddress(candidates_, candidate);
}

void P2PSession::addServerP2PAddress(const P2PCandidate& candidate) {
  addClientP2PAddress(candidate);
}

void P2PSession::addLocalP2PAddress(const UdpEndpoint& local) {
  addP2PAddress(localAddrs_, {local, P2PLinkLocal});
}

std::vector<std::string> P2PSession::localIps() const {
  std::vector<std::string> ips;
  for (const auto& local : localAddrs_) ips.push_back(local.endpoint.ipText());
  return ips;
}

void P2PSession::sendTo(const UdpEndpoint& to, const std::vector<uint8_t>& bytes) {
  if (sock_) sock_->sendTo(to, bytes.data(), bytes.size());
}

// Wraps a payload for the current link and sends it to the peer. Returns -1 without a peer or when
// the payload exceeds the limit of that link type; 0 means it was handed on, not that it arrived.
int P2PSession::sendData(int16_t channel, std::span<const uint8_t> payload) {
  if (!peerAddr_) return -1;
  const bool relayed = linkType_ == P2PLinkRelay;
  if (payload.size() > (relayed ? kP2PRelayedPayloadMax : kP2PPayloadMax)) return -1;
  // On a relayed link the type names the receiving end, so a device sends to the app and a client
  // to the device.
  const uint16_t type = !relayed                 ? P2PMsgData
                        : role_ == P2PRoleServer ? P2PMsgRelayedToApp
                                                 : P2PMsgRelayedToDevice;
  sendTo(*peerAddr_, encodeP2PData(type, channel, payload, peerUid_));
  return 0;
}

// Sends four time stamps in a row; the device returns each one, and handleDelayTest keeps the
// shortest round trip.
void P2PSession::sendPacketData() {
  for (int i = 0; i < 4; ++i) {
    const auto now = wallClock();
    uint8_t payload[8];
    putLittleEndian<uint32_t>(payload, static_cast<uint32_t>(now.tv_sec));
    putLittleEndian<uint32_t>(payload + 4, static_cast<uint32_t>(now.tv_usec));
    sendData(P2PChannelDelayTest, payload);
  }
}

// KCP's output callback, reached from ikcp_update with mutex_ held. The channel is found by
// comparing kcp with the session's two blocks.
int P2PSession::p2p_udp_output(const char* buf, int len, ikcpcb* kcp, void* user) {
  auto* session = static_cast<P2PSession*>(user);
  const int16_t channel = kcp == session->kcp1_   ? P2PChannelKcp1
                          : kcp == session->kcp2_ ? P2PChannelKcp2
                                                  : P2PChannelRaw;
  session->sendData(channel, {reinterpret_cast<const uint8_t*>(buf), static_cast<size_t>(len)});
  // A failed send is not reported, because KCP sends a segment again when no acknowledgement
  // comes.
  return 0;
}

}  // namespace devlink

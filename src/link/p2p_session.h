#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kcp_channel.h"
#include "p2p_datagram.h"
#include "p2p_message.h"
#include "udp_socket.h"

namespace devlink {

enum P2PRole : int32_t { P2PRoleNone = 0, P2PRoleClient = 1, P2PRoleServer = 2 };

// The steps of a client's connect, each told once per connect to a stage observer. The device
// role tells Connected only, once per client.
enum class P2PConnectStage : uint32_t {
  Requested = 0,  // the first connect request went to the rendezvous servers
  Answered = 1,   // a connect reply brought the device's candidates
  Punched = 2,    // the first probes went to the candidates
  Connected = 3,  // the first answer from the device: the link is up
};

enum P2PSessionState : uint32_t {
  P2PStateIdle = 0,
  P2PStateServerLogin = 1,
  P2PStateServerOnline = 2,
  P2PStateServerPunching = 3,
  P2PStateServerConnected = 4,
  P2PStateClientConnecting = 5,
  P2PStateClientPunching = 6,
  P2PStateClientConnected = 7,
};

// The P2P session engine: one UDP session to one peer, set up through two rendezvous servers
// (hole punching, relay fallback), carrying two KCP channels and a raw channel. A receive thread
// dispatches datagrams and a tick thread drives KCP and the state machine. The client role is
// entered by connect(), the device role by listen(). Every change of the record, every KCP
// call and the release of the KCP blocks and the socket happen under one session lock, so a
// close can never overlap a reader, a writer or the engine's own silence close.
class P2PSession {
 public:
  using SocketFactory = std::function<std::shared_ptr<UdpSocket>()>;
  using RawReceiver = std::function<void(const char* data, int length)>;
  // Runs on the engine's threads with the session locked: it must not call the session.
  using StageObserver = std::function<void(P2PConnectStage)>;

  static constexpr size_t kUidMax = 23;
  // As long as 701 polls of 10 ms.
  static constexpr std::chrono::milliseconds kConnectWait{7010};
  static constexpr int kHeartbeatTicks = 403;
  static constexpr int kSilentPeriods = 6;
  static constexpr int kDeviceHeartbeatTicks = 27;
  static constexpr int kRelayInfoAnswerAfter = 5;

  explicit P2PSession(SocketFactory factory = {});
  ~P2PSession();
  P2PSession(const P2PSession&) = delete;
  P2PSession& operator=(const P2PSession&) = delete;

  // The process's session, behind the P2P_* calls; its threads end at the app's end.
  static P2PSession& shared();

  // Ends any session, clears the record (the raw receiver included) and takes the two servers
  // from `serversJson` ([{"IP":…,"Port":…},{…}]); starts the threads the first time. 0 or -1,
  // and -1 after end().
  int init(const std::string& serversJson);
  // Ends any session, a connect under way included, and joins the threads; they start no more.
  void end();
  int setUnreliable(RawReceiver receiver);
  // Who hears of the connect's stages; none by default. Kept across init().
  void setStageObserver(StageObserver observer);
  // Client role; blocks until connected (0) or for at most kConnectWait (-4, the attempt
  // closed). -4 also when a session exists or init never succeeded, -2 for a uid that is empty
  // or longer than 23 characters, -1 when the socket's local address cannot be read.
  int connect(const std::string& uid);
  // Device role: logs in to both servers as `uid` from the local IP set by setLocalIP (any
  // address when none) and waits for clients. 0, or the negative results of connect().
  int listen(const std::string& uid);
  // Device role, logged in: drops the client it serves (peer, candidates, both KCP channels)
  // and waits for the next one, keeping its socket and so its place at the servers. 0, or -1
  // when not in the device role or still logging in.
  int serveNextClient();
  // With waitMs above 0, a read of channel 2 first waits up to that long for a whole message,
  // also while not connected; `stop` holding at a wakeReaders() or a change of the session ends
  // the wait early.
  int read(int channel, char* buffer, int length, int waitMs,
           const std::function<bool()>& stop = {});
  // Has every waiting read check its stop again; call it after making a stop true.
  void wakeReaders();
  int write(int channel, const char* data, unsigned int length);
  int linkType() const;
  int delayMs() const;
  int setLocalIP(const std::string& ip);
  int close();

  // One datagram as received from `from`; the receive thread's entry, open to fuzzing.
  void deliver(std::span<const uint8_t> bytes, const UdpEndpoint& from);

  P2PSessionState state() const;
  // Where the socket of the running session is bound; nullopt while idle.
  std::optional<UdpEndpoint> localEndpoint() const;
  std::optional<UdpEndpoint> peerEndpoint() const;

 private:
  struct Outgoing {
    UdpEndpoint to;
    std::vector<uint8_t> bytes;
    int repeat = 1;
    int pauseMs = 0;
  };
  struct RawDelivery {
    RawReceiver receiver;
    std::span<const uint8_t> payload;
  };

  // The receive thread's and the tick thread's bodies.
  void p2pReadTask();
  void p2pWriteTask();
  std::optional<RawDelivery> dispatch(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleServerLoginRespose(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleClientConnectSuccessRespose(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleClientConnectServerInfo(const P2PDatagram& datagram, const UdpEndpoint& from);
  std::optional<RawDelivery> handleDataTrans(const P2PDatagram& datagram,
                                             std::span<const uint8_t> payload,
                                             const UdpEndpoint& from, int32_t assumedLink);
  void handleShakehand(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleShakehandRespose(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleHeartBeat(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleRelayAddress(const P2PDatagram& datagram, std::span<const uint8_t> payload,
                          const UdpEndpoint& from, bool echo);
  void handleClientRelayInfo(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleServerRelayResposeInfo(const P2PDatagram& datagram, const UdpEndpoint& from);
  void handleDelayTest(std::span<const uint8_t> payload);

  // One tick's step of the state machine: what it sends, built under the lock and sent after.
  std::vector<Outgoing> tickStep(std::shared_ptr<UdpSocket>& closedSocket);
  void handleServerLogin(std::vector<Outgoing>& out);
  void handleServerLoginHeartBeat(std::vector<Outgoing>& out);
  void handleServerPunching(std::vector<Outgoing>& out);
  void handleServerConnectedHeartBeat(std::vector<Outgoing>& out);
  void handleClientConnecting(std::vector<Outgoing>& out);
  void handleClientPunching(std::vector<Outgoing>& out);
  void handleClientConnectedHeartBeat(std::vector<Outgoing>& out,
                                      std::shared_ptr<UdpSocket>& closedSocket);
  void toServers(std::vector<Outgoing>& out, const std::vector<uint8_t>& bytes) const;

  // The rest run with the lock held.
  bool connected() const;
  bool matchesUid(const std::optional<P2PMessage>& message) const;
  bool isServer(const UdpEndpoint& from) const;
  bool isRelay(const UdpEndpoint& from) const;
  void becomeConnected();
  // The state moved on: the tick thread makes the new state's step now instead of at the end of
  // the pause it chose for the old one.
  void tickNow();
  void choosePeer(const UdpEndpoint& from, long type);
  // A candidate of the peer unless its address is known already or all 16 places are taken.
  void addClientP2PAddress(const P2PCandidate& candidate);
  // The device role's twin.
  void addServerP2PAddress(const P2PCandidate& candidate);
  // An address of this end, named in connect requests and in the device's login; the same
  // rule on the local address table.
  void addLocalP2PAddress(const UdpEndpoint& local);
  std::vector<std::string> localIps() const;
  void sendTo(const UdpEndpoint& to, const std::vector<uint8_t>& bytes);
  int sendData(int16_t channel, std::span<const uint8_t> payload);
  void sendPacketData();
  // Tells the observer of `stage` the first time this connect reaches it.
  void reachStage(P2PConnectStage stage);
  int begin(const std::string& uid, P2PRole role);
  // A link from its start, with or without a session before: fresh KCP blocks for both channels
  // (the stream channel in its fast mode), no peer, candidates or counts yet.
  void startLink();
  void releaseChannels();
  // Ends the session in any state; hands the socket back so it is closed outside the lock.
  std::shared_ptr<UdpSocket> releaseSession();
  int closeLocked(std::shared_ptr<UdpSocket>& socket);
  void waitForSocketRelease(std::shared_ptr<UdpSocket> socket) const;
  static int p2p_udp_output(const char* buf, int len, ikcpcb* kcp, void* user);

  const SocketFactory factory_;
  mutable std::mutex mutex_;
  std::condition_variable readable_;
  // Wakes the engine's threads: a session began, its state moved on, or the engine stops.
  std::condition_variable engineWake_;
  bool tickNow_ = false;
  // The record.
  int relayInfoCount_ = 0;
  bool relayFixed_ = false;
  std::shared_ptr<UdpSocket> sock_;
  std::array<UdpEndpoint, 2> servers_{};
  std::vector<P2PCandidate> localAddrs_;
  std::vector<P2PCandidate> candidates_;
  std::optional<UdpEndpoint> peerAddr_;
  int32_t linkType_ = 0;
  std::string localIp_;
  std::string peerUid_;
  P2PSessionState state_ = P2PStateIdle;
  uint16_t localPort_ = 0;
  int tickCount_ = 0;
  int silenceCount_ = 0;
  int delayMs_ = -1;
  P2PRole role_ = P2PRoleNone;
  ikcpcb* kcp2_ = nullptr;
  ikcpcb* kcp1_ = nullptr;
  RawReceiver unreliableCallback_;
  bool initialised_ = false;
  StageObserver stageObserver_;
  uint32_t stagesReached_ = 0;

  std::atomic<bool> running_{false};
  bool ended_ = false;  // under mutex_
  // Taken before mutex_, around the threads' start and their end.
  std::mutex threadsMutex_;
  std::thread readThread_;
  std::thread writeThread_;
};

}  // namespace devlink

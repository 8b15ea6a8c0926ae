#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devsim {

// The phone platform's push service: a WebSocket over TLS. A client names its VoIP and remote
// tokens in its first frame ({"voip","remote"}); each push goes out as {"id","kind","payload"}
// and is acknowledged with {"ack": id}. Remote pushes are held until acknowledged, across
// reconnects; VoIP ones for at most 30 s. A client that closes as a push is too big for it
// (close code 1009) refuses that push, which is then dropped for good. A frame {"echo"} comes
// straight back as it is: the bare round trip that benchmarks compare against.
class PushServer {
 public:
  static constexpr std::chrono::seconds kVoipLifetime{30};

  PushServer(std::string certPem, std::string keyPem);
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  // Binds and serves; port 0 takes a free one. Returns the port.
  uint16_t start(const std::string& host, uint16_t port);
  void stop();
  uint16_t port() const { return port_; }

  // Queues a push ("voip" or "remote", a JSON object's text) for a token and sends it when the
  // token is connected. Returns its id.
  std::string deliver(const std::string& kind, const std::string& token,
                      const std::string& payloadJson);

  // The tokens clients have named, of both kinds.
  std::set<std::string> tokens() const;
  // Clients connected and named now.
  size_t connectedClients() const;
  // Pushes sent but not acknowledged yet.
  size_t pending() const;
  // The ids acknowledged, in order (a repeat acknowledged again shows twice).
  std::vector<std::string> acks() const;
  // The ids refused as too big, in order.
  std::vector<std::string> refused() const;
  // Connections accepted since the start.
  size_t connections() const;

  // Switches: closes every connection now (no closing handshake); frames leave `ms` later;
  // each frame goes out twice.
  void dropConnections();
  void setDelay(int ms);
  void setDeliverTwice(bool twice);
  // Closes each connection as soon as its client has named its tokens, sending nothing.
  void setCloseAtOnce(bool close);
  // A stalled service: it reads, answers and sends nothing (no pong either) until released.
  void stall();
  void release();
  // Moves the service's clock on, as if that much time had passed (VoIP pushes expire by it).
  void advanceClock(std::chrono::milliseconds by);

 private:
  class Network;
  class Session;
  struct Push {
    std::string id;
    std::string kind;
    std::string token;
    std::string frame;
    std::chrono::steady_clock::time_point expires;  // max() for remote pushes
    uint64_t sentOn = 0;  // the connection it last went out on: once on each
  };

  // On the network thread.
  void named(const std::shared_ptr<Session>& session, const std::string& voip,
             const std::string& remote);
  void acked(const std::string& id);
  void refusedPush(const std::string& id);
  std::chrono::steady_clock::time_point now() const;  // under mutex_
  void closed(const Session* session);
  void send(const std::shared_ptr<Session>& session, const Push& push);
  // Sends the token's pending pushes that have not gone out on this connection yet: a push
  // named and delivered at once still goes out once.
  void flush(const std::shared_ptr<Session>& session, const std::string& token);

  std::unique_ptr<Network> network_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  uint64_t nextId_ = 1;
  std::vector<Push> pending_;
  std::map<std::string, std::weak_ptr<Session>> byToken_;
  std::set<std::string> tokens_;
  std::vector<std::string> acks_;
  std::vector<std::string> refused_;
  size_t connections_ = 0;
  int delayMs_ = 0;
  bool twice_ = false;
  bool closeAtOnce_ = false;
  bool stalled_ = false;
  std::chrono::milliseconds skew_{0};  // added to the steady clock

  std::condition_variable released_;
};

}  // namespace devsim

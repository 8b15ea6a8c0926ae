#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/p2p_datagram.h"
#include "link/udp_socket.h"

namespace devsim {

// One P2P rendezvous server with its relay service on the same UDP socket. Devices log in and
// are told of clients that ask for them; clients get the device's candidates and this server
// as a relay. The relay forwards relay probes and relayed data between the two ends by uid and
// leaves the uid trailer on relayed data, as a device's relay does.
class RendezvousServer {
 public:
  // Told of every connect request: the device's uid and the asking client's address.
  using ConnectRequestHook =
      std::function<void(const std::string& uid, const devlink::UdpEndpoint& client)>;

  RendezvousServer() = default;
  ~RendezvousServer();
  RendezvousServer(const RendezvousServer&) = delete;
  RendezvousServer& operator=(const RendezvousServer&) = delete;

  // Binds host:port (0: a free port) and serves; returns the bound port. Throws on failure.
  uint16_t start(const std::string& host, uint16_t port);
  void stop();
  devlink::UdpEndpoint endpoint() const { return endpoint_; }

  void setConnectRequestHook(ConnectRequestHook hook);
  // Assigns this relay to the client of `uid` with a channel-110 datagram; false when no
  // client of that uid is known.
  bool sendRelayAddress(const std::string& uid);
  bool deviceOnline(const std::string& uid) const;
  // Relayed data datagrams (types 18 and 19) forwarded so far.
  int relayedCount() const { return relayed_; }
  int relayAddressEchoes() const { return relayAddressEchoes_; }

 private:
  struct Device {
    devlink::UdpEndpoint publicEndpoint;
    std::vector<std::string> localIps;
    uint16_t localPort = 0;
  };

  void serve();
  void handle(std::span<const uint8_t> whole, const devlink::P2PDatagram& datagram,
              const devlink::UdpEndpoint& from);
  void handleConnectRequest(const devlink::P2PDatagram& datagram, const devlink::UdpEndpoint& from);
  void forwardToDevice(const std::string& uid, std::span<const uint8_t> bytes);
  void forwardToClient(const std::string& uid, std::span<const uint8_t> bytes);
  void send(const devlink::UdpEndpoint& to, const std::vector<uint8_t>& bytes);

  devlink::UdpSocket socket_;
  devlink::UdpEndpoint endpoint_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Device> devices_;
  std::map<std::string, devlink::UdpEndpoint> clients_;
  ConnectRequestHook hook_;
  std::atomic<int> relayed_{0};
  std::atomic<int> relayAddressEchoes_{0};
};

}  // namespace devsim

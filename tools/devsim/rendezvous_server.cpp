/*
 * Serves device logins, client connect requests and relayed traffic on one UDP socket, with a
 * single thread that receives and handles one datagram at a time. Logins fill a table of devices,
 * and client messages fill a table of client addresses, both keyed by uid; forwarding looks up the
 * other end there. Other threads may query or send, so the tables and the hook are guarded by a
 * mutex, and addresses are copied out before sending. start() must come before any sending, as it
 * binds the socket and sets the endpoint that is handed out as the relay.
 */
#include "rendezvous_server.h"

#include <stdexcept>

#include "link/p2p_message.h"

namespace devsim {

using devlink::P2PDatagram;
using devlink::P2PMessage;
using devlink::P2PMessages;
using devlink::UdpEndpoint;

namespace {

// The uid in the 20-byte trailer of a relayed data datagram.
std::string trailerUid(std::span<const uint8_t> payload) {
  if (payload.size() < devlink::kP2PUidTrailer) return {};
  const auto trailer = payload.last(devlink::kP2PUidTrailer);
  std::string uid(trailer.begin(), trailer.end());
  // The uid is padded with zero bytes: "ABC" and 17 zeros gives "ABC". Without a zero, find
  // returns npos and all 20 bytes are kept.
  return uid.substr(0, uid.find('\0'));
}

}  // namespace

RendezvousServer::~RendezvousServer() { stop(); }

uint16_t RendezvousServer::start(const std::string& host, uint16_t port) {
  const auto local = UdpEndpoint::parse(host, port);
  if (!local || !socket_.bind(*local)) {
    throw std::runtime_error("rendezvous server cannot bind " + host + ":" + std::to_string(port));
  }
  // Read back from the socket so that port 0 becomes the real port. It is set before the thread
  // starts, which then reads it without a lock.
  endpoint_ = *socket_.localEndpoint();
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return endpoint_.port;
}

void RendezvousServer::stop() {
  running_ = false;
  // The check makes stop() harmless before start() or when repeated, as the destructor does. It
  // must not be called from the connect hook, which runs on the very thread joined here.
  if (thread_.joinable()) thread_.join();
}

void RendezvousServer::setConnectRequestHook(ConnectRequestHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

bool RendezvousServer::deviceOnline(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  return devices_.count(uid) > 0;
}

bool RendezvousServer::sendRelayAddress(const std::string& uid) {
  UdpEndpoint client;
  {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(uid);
    if (it == clients_.end()) return false;
    client = it->second;
  }
  const auto text = P2PMessages::relayAddress(endpoint_);
  send(client,
       devlink::encodeP2PDatagram({devlink::P2PMsgData, devlink::P2PChannelRelayAddress, 0},
                                  {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
  return true;
}

void RendezvousServer::serve() {
  std::vector<uint8_t> buffer(devlink::kP2PDatagramMax);
  while (running_) {
    UdpEndpoint from;
    const int n = socket_.receiveFrom(buffer.data(), buffer.size(), from, 50);
    // An empty or failed receive goes round again, which is where a cleared running_ is noticed.
    if (n <= 0) continue;
    const std::span<const uint8_t> bytes(buffer.data(), static_cast<size_t>(n));
    if (const auto datagram = P2PDatagram::parse(bytes)) handle(bytes, *datagram, from);
  }
}

void RendezvousServer::handle(std::span<const uint8_t> whole, const P2PDatagram& datagram,
                              const UdpEndpoint& from) {
  switch (datagram.head.type) {
    case devlink::P2PMsgLogin: {
      const auto message = P2PMessage::parse(datagram.payload);
      const auto uid = message ? message->text("Uid") : std::nullopt;
      const auto port = message ? message->number("LocalPort") : std::nullopt;
      if (!uid || !port) return;
      {
        std::lock_guard lock(mutex_);
        // The public endpoint is the address the datagram came from, while the local addresses and
        // port are what the device reports. A repeated login overwrites the entry.
        devices_[*uid] = {from, message->ipList("LocalIp"), static_cast<uint16_t>(*port)};
      }
      send(from, devlink::encodeP2PControl(devlink::P2PMsgLoginReply,
                                           P2PMessages::loginReply(from, *uid)));
      return;
    }
    case devlink::P2PMsgConnectRequest:
      handleConnectRequest(datagram, from);
      return;
    case devlink::P2PMsgRelayInfo: {
      const auto message = P2PMessage::parse(datagram.payload);
      const auto uid = message ? message->text("Uid") : std::nullopt;
      if (!uid) return;
      {
        std::lock_guard lock(mutex_);
        // The client's address is remembered before forwarding, so the device's reply, which
        // carries only the uid, can find its way back.
        clients_[*uid] = from;
      }
      forwardToDevice(*uid, whole);
      return;
    }
    case devlink::P2PMsgRelayReply: {
      const auto message = P2PMessage::parse(datagram.payload);
      if (const auto uid = message ? message->text("Uid") : std::nullopt) {
        forwardToClient(*uid, whole);
      }
      return;
    }
    case devlink::P2PMsgRelayedToDevice: {
      const auto uid = trailerUid(datagram.payload);
      {
        std::lock_guard lock(mutex_);
        // Relayed data also refreshes the client's address, so replies follow a client whose
        // address changes in mid-session.
        clients_[uid] = from;
      }
      ++relayed_;
      forwardToDevice(uid, whole);
      return;
    }
    case devlink::P2PMsgRelayedToApp:
      ++relayed_;
      forwardToClient(trailerUid(datagram.payload), whole);
      return;
    case devlink::P2PMsgData:
      if (datagram.head.channel == devlink::P2PChannelRelayAddress) ++relayAddressEchoes_;
      return;
    default:
      return;  // heartbeats, NAT reports and punches need no answer
  }
}

// Introduces both ends to each other: the client gets the device's addresses, then the device gets
// the client's. For an offline device the client still gets a reply, marked offline and without
// candidates or relays.
void RendezvousServer::handleConnectRequest(const P2PDatagram& datagram, const UdpEndpoint& from) {
  const auto message = P2PMessage::parse(datagram.payload);
  const auto uid = message ? message->text("Uid") : std::nullopt;
  if (!uid) return;
  ConnectRequestHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    // Stored before the hook runs, so the hook can already call sendRelayAddress for this uid. The
    // hook runs unlocked because that call takes the mutex.
    clients_[*uid] = from;
  }
  if (hook) hook(*uid, from);

  std::optional<Device> device;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = devices_.find(*uid); it != devices_.end()) device = it->second;
  }
  P2PMessages::PeerInfo reply;
  reply.selfPublic = from;
  reply.uid = *uid;
  reply.online = device.has_value();
  if (device) {
    reply.peerLocalIps = device->localIps;
    reply.peerLocalPort = device->localPort;
    reply.peerPublic = device->publicEndpoint;
    reply.relays = {endpoint_};
  }
  send(from,
       devlink::encodeP2PControl(devlink::P2PMsgConnectReply, P2PMessages::connectReply(reply)));
  if (!device) return;

  P2PMessages::PeerInfo info;
  info.uid = *uid;
  for (const auto& ip : message->ipList("LocalIp")) {
    if (!ip.empty()) info.peerLocalIps.push_back(ip);
  }
  // A request without a port is still passed on, with local port 0; the device then has the
  // client's public address and the relay to try.
  info.peerLocalPort = static_cast<uint16_t>(message->number("Port").value_or(0));
  info.peerPublic = from;
  info.relays = {endpoint_};
  send(device->publicEndpoint,
       devlink::encodeP2PControl(devlink::P2PMsgConnectInfo, P2PMessages::connectInfo(info)));
}

void RendezvousServer::forwardToDevice(const std::string& uid, std::span<const uint8_t> bytes) {
  std::optional<UdpEndpoint> to;
  {
    std::lock_guard lock(mutex_);
    // A datagram for a device that has not logged in is dropped without an answer to the sender.
    if (const auto it = devices_.find(uid); it != devices_.end()) to = it->second.publicEndpoint;
  }
  if (to) socket_.sendTo(*to, bytes.data(), bytes.size());
}

void RendezvousServer::forwardToClient(const std::string& uid, std::span<const uint8_t> bytes) {
  std::optional<UdpEndpoint> to;
  {
    std::lock_guard lock(mutex_);
    // One address is kept per uid, so with several clients of the same device the traffic goes to
    // the one heard from last.
    if (const auto it = clients_.find(uid); it != clients_.end()) to = it->second;
  }
  if (to) socket_.sendTo(*to, bytes.data(), bytes.size());
}

void RendezvousServer::send(const UdpEndpoint& to, const std::vector<uint8_t>& bytes) {
  socket_.sendTo(to, bytes.data(), bytes.size());
}

}  // namespace devsim

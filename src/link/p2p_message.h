#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "udp_socket.h"

struct cJSON;

// The JSON control messages of the P2P exchange. Every value is a string (ports and link types
// as decimal text); senders print with cJSON's formatted printer, receivers look keys up.
namespace devlink {

struct P2PCandidate {
  UdpEndpoint endpoint;
  int32_t kind = 0;  // P2PLinkType
  bool operator==(const P2PCandidate&) const = default;
};

// A received control message, parsed within the datagram's bounds (up to its first NUL).
class P2PMessage {
 public:
  static std::optional<P2PMessage> parse(std::span<const uint8_t> payload);

  bool hasAll(std::initializer_list<const char*> keys) const;
  std::optional<std::string> text(const char* key) const;
  // A decimal string member, or nullopt.
  std::optional<long> number(const char* key) const;
  // The candidates of a connect reply or connect info: local addresses, the public address,
  // then the relays, in that order; elements without their keys are skipped.
  std::vector<P2PCandidate> peerCandidates() const;
  // The "IP" texts of the array under `key`.
  std::vector<std::string> ipList(const char* key) const;

 private:
  struct Deleter {
    void operator()(cJSON* json) const;
  };
  std::unique_ptr<cJSON, Deleter> json_;
};

// The messages, as formatted JSON text.
struct P2PMessages {
  static std::string connectRequest(const std::vector<std::string>& localIps,
                                    const std::string& uid, uint16_t port);
  // Shakehand, its reply and the device's punch: "Uid", "Key" (empty), "Type".
  static std::string probe(const std::string& uid, int type);
  static std::string heartbeat(const std::string& uid);
  // Relay info and its reply: "Uid", "Key".
  static std::string relayProbe(const std::string& uid, const std::string& key);
  static std::string login(const std::vector<std::string>& localIps, const std::string& uid,
                           uint16_t localPort);
  static std::string natReport(const std::string& uid);

  // What the rendezvous servers send.
  static std::string loginReply(const UdpEndpoint& publicEndpoint, const std::string& uid);
  // Connect reply (to the client) and connect info (to the device) name the other end.
  struct PeerInfo {
    UdpEndpoint selfPublic;  // the receiver's own public address, in the reply only
    std::string uid;
    bool online = true;
    std::vector<std::string> peerLocalIps;
    uint16_t peerLocalPort = 0;
    UdpEndpoint peerPublic;
    std::vector<UdpEndpoint> relays;
  };
  static std::string connectReply(const PeerInfo& info);
  static std::string connectInfo(const PeerInfo& info);
  static std::string relayAddress(const UdpEndpoint& relay);
};

}  // namespace devlink

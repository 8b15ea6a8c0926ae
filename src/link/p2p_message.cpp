/*
 * Builds and reads the JSON text carried by the control datagrams. The P2PMessages functions fill
 * a cJSON object and print it, while P2PMessage::parse takes ownership of a received tree and its
 * accessors look up members by key. Values travel as strings, so ports and types pass through
 * decimal and endpoint, which reject malformed text rather than guess. The key sets written here
 * have to agree with the hasAll checks in the session's handlers, which drop a message that lacks
 * a key.
 */
#include "p2p_message.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <charconv>

#include "p2p_datagram.h"

namespace devlink {

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json object() { return {cJSON_CreateObject(), &cJSON_Delete}; }

// cJSON_Print allocates the text, so it is copied and handed back to cJSON's own free function; a
// failed print gives an empty string.
std::string print(const Json& json) {
  char* text = cJSON_Print(json.get());
  std::string out = text ? text : "";
  cJSON_free(text);
  return out;
}

void add(const Json& json, const char* key, const std::string& value) {
  cJSON_AddStringToObject(json.get(), key, value.c_str());
}

// The array is returned without an owner, so the caller must attach it to an object, which then
// frees it. Two addresses "a" and "b" give [{"IP":"a"},{"IP":"b"}], and no addresses give [].
cJSON* ipArray(const std::vector<std::string>& ips) {
  cJSON* array = cJSON_CreateArray();
  for (const auto& ip : ips) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "IP", ip.c_str());
    cJSON_AddItemToArray(array, entry);
  }
  return array;
}

std::optional<long> decimal(const cJSON* item) {
  if (!cJSON_IsString(item) || !item->valuestring) return std::nullopt;
  const std::string_view text = item->valuestring;
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "80" gives 80, while "", " 80", "+80" and "80x" give
  // nullopt. "-5" does pass as -5, so callers check the range themselves.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<UdpEndpoint> endpoint(const cJSON* ip, const cJSON* port) {
  const auto number = decimal(port);
  // The range is checked before the cast to 16 bits, which would otherwise turn 65616 into port
  // 80.
  if (!cJSON_IsString(ip) || !ip->valuestring || !number || *number <= 0 || *number > 65535) {
    return std::nullopt;
  }
  return UdpEndpoint::parse(ip->valuestring, static_cast<uint16_t>(*number));
}

std::string peerInfo(const P2PMessages::PeerInfo& info, bool reply) {
  auto json = object();
  if (reply) {
    add(json, "PublicIP", info.selfPublic.ipText());
    add(json, "PublicPort", std::to_string(info.selfPublic.port));
    add(json, "Online", info.online ? "1" : "0");
  }
  // Empty or fixed members are still written because the receiving handlers test for their
  // presence and discard the message without them.
  add(json, "Key", "");
  add(json, "Uid", info.uid);
  add(json, "NatType", "0");
  add(json, "PeerPublicIP", info.peerPublic.ipText());
  add(json, "PeerPublicPort", std::to_string(info.peerPublic.port));
  cJSON_AddItemToObject(json.get(), "PeerLocalIP", ipArray(info.peerLocalIps));
  add(json, "PeerLocalPort", std::to_string(info.peerLocalPort));
  cJSON* relays = cJSON_CreateArray();
  for (const auto& relay : info.relays) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "IP", relay.ipText().c_str());
    cJSON_AddStringToObject(entry, "Port", std::to_string(relay.port).c_str());
    cJSON_AddItemToArray(relays, entry);
  }
  cJSON_AddItemToObject(json.get(), "RelayAddress", relays);
  return print(json);
}

}  // namespace

// Defined here because the header only forward-declares cJSON.
void P2PMessage::Deleter::operator()(cJSON* json) const { cJSON_Delete(json); }

std::optional<P2PMessage> P2PMessage::parse(std::span<const uint8_t> payload) {
  // Text after the first NUL is ignored. A payload without a NUL is parsed to its full length, and
  // an empty one fails to parse.
  const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
  const auto length = static_cast<size_t>(end - payload.begin());
  cJSON* json = cJSON_ParseWithLength(reinterpret_cast<const char*>(payload.data()), length);
  if (!json) return std::nullopt;
  P2PMessage message;
  // Ownership is taken before the type check, so a valid array or bare value is freed on the early
  // return.
  message.json_.reset(json);
  if (!cJSON_IsObject(json)) return std::nullopt;
  return message;
}

// Tests presence only, not type, so text and number can still return nullopt for a key that passed
// here.
bool P2PMessage::hasAll(std::initializer_list<const char*> keys) const {
  return std::all_of(keys.begin(), keys.end(),
                     [&](const char* key) { return cJSON_GetObjectItem(json_.get(), key); });
}

std::optional<std::string> P2PMessage::text(const char* key) const {
  const cJSON* item = cJSON_GetObjectItem(json_.get(), key);
  if (!cJSON_IsString(item) || !item->valuestring) return std::nullopt;
  // A copy, so the result may outlive the message.
  return std::string(item->valuestring);
}

std::optional<long> P2PMessage::number(const char* key) const {
  return decimal(cJSON_GetObjectItem(json_.get(), key));
}

std::vector<std::string> P2PMessage::ipList(const char* key) const {
  std::vector<std::string> ips;
  const cJSON* element = nullptr;
  // A missing key makes the loop run zero times, which gives an empty list.
  cJSON_ArrayForEach(element, cJSON_GetObjectItem(json_.get(), key)) {
    const cJSON* ip = cJSON_GetObjectItem(element, "IP");
    if (cJSON_IsString(ip) && ip->valuestring) ips.emplace_back(ip->valuestring);
  }
  return ips;
}

std::vector<P2PCandidate> P2PMessage::peerCandidates() const {
  std::vector<P2PCandidate> out;
  const cJSON* root = json_.get();
  // All local addresses share this one port, so a bad "PeerLocalPort" drops every local candidate
  // but leaves the public address and the relays.
  const cJSON* localPort = cJSON_GetObjectItem(root, "PeerLocalPort");
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, cJSON_GetObjectItem(root, "PeerLocalIP")) {
    if (auto at = endpoint(cJSON_GetObjectItem(element, "IP"), localPort)) {
      out.push_back({*at, P2PLinkLocal});
    }
  }
  if (auto at = endpoint(cJSON_GetObjectItem(root, "PeerPublicIP"),
                         cJSON_GetObjectItem(root, "PeerPublicPort"))) {
    out.push_back({*at, P2PLinkPublic});
  }
  cJSON_ArrayForEach(element, cJSON_GetObjectItem(root, "RelayAddress")) {
    if (auto at =
            endpoint(cJSON_GetObjectItem(element, "IP"), cJSON_GetObjectItem(element, "Port"))) {
      out.push_back({*at, P2PLinkRelay});
    }
  }
  return out;
}

std::string P2PMessages::connectRequest(const std::vector<std::string>& localIps,
                                        const std::string& uid, uint16_t port) {
  auto json = object();
  cJSON_AddItemToObject(json.get(), "LocalIp", ipArray(localIps));
  add(json, "Uid", uid);
  add(json, "Port", std::to_string(port));
  add(json, "Key", std::to_string(port));
  return print(json);
}

std::string P2PMessages::probe(const std::string& uid, int type) {
  auto json = object();
  add(json, "Uid", uid);
  add(json, "Key", "");
  add(json, "Type", std::to_string(type));
  return print(json);
}

std::string P2PMessages::heartbeat(const std::string& uid) {
  auto json = object();
  add(json, "Uid", uid);
  return print(json);
}

std::string P2PMessages::relayProbe(const std::string& uid, const std::string& key) {
  auto json = object();
  add(json, "Uid", uid);
  add(json, "Key", key);
  return print(json);
}

std::string P2PMessages::login(const std::vector<std::string>& localIps, const std::string& uid,
                               uint16_t localPort) {
  auto json = object();
  cJSON_AddItemToObject(json.get(), "LocalIp", ipArray(localIps));
  add(json, "Uid", uid);
  add(json, "LocalPort", std::to_string(localPort));
  add(json, "Key", "");
  return print(json);
}

std::string P2PMessages::natReport(const std::string& uid) {
  auto json = object();
  add(json, "NatType", "0");
  add(json, "Uid", uid);
  add(json, "Key", "");
  return print(json);
}

std::string P2PMessages::loginReply(const UdpEndpoint& publicEndpoint, const std::string& uid) {
  auto json = object();
  add(json, "PublicIP", publicEndpoint.ipText());
  add(json, "PublicPort", std::to_string(publicEndpoint.port));
  add(json, "Key", "");
  add(json, "Uid", uid);
  return print(json);
}

std::string P2PMessages::connectReply(const PeerInfo& info) { return peerInfo(info, true); }

std::string P2PMessages::connectInfo(const PeerInfo& info) { return peerInfo(info, false); }

std::string P2PMessages::relayAddress(const UdpEndpoint& relay) {
  auto json = object();
  // These keys are the ones handleRelayAddress in the session asks for.
  add(json, "ip", relay.ipText());
  add(json, "port", std::to_string(relay.port));
  return print(json);
}

}  // namespace devlink

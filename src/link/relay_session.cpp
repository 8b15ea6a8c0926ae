/*
 * Gives each relay session its number and prepares what it needs before any network use: the
 * credential check and the framed registration message.
 */
#include "link/relay_session.h"

#include "link/json_output.h"

namespace devlink {
namespace {

// Shared by all sessions and atomic, so constructors on different threads still get different ids.
std::atomic<uint64_t> nextSessionId{1};

}  // namespace

RelaySession::RelaySession(std::string uid) : id_(nextSessionId++), uid_(std::move(uid)) {}

bool RelaySession::validCredential(const std::string& text) {
  return text.size() <= kMaxCredential && text.find('\0') == std::string::npos;
}

std::vector<uint8_t> RelaySession::registration(const std::string& uid, const std::string& token) {
  const std::string text =
      "{\"UID\":\"" + json_escape(uid) + "\",\"token\":\"" + json_escape(token) + "\"}";
  return encodeMessage(CommandCodeRegister,
                       {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace devlink

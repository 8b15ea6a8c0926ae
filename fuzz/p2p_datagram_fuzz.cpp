// P2P datagrams come from anyone on the network: the parsers and a session's receive path must
// survive any bytes from any sender.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "link/p2p_datagram.h"
#include "link/p2p_message.h"
#include "link/p2p_session.h"

namespace {

constexpr const char* kUid = "PLDEVFUZZ00000000001";

devlink::P2PSession& deviceSession() {
  static auto* session = [] {
    // The session prints its protocol lines to standard output; libFuzzer reports on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    auto* s = new devlink::P2PSession;
    s->init("[{\"IP\":\"127.0.0.1\",\"Port\":\"9\"},{\"IP\":\"127.0.0.1\",\"Port\":\"13\"}]");
    s->setLocalIP("127.0.0.1");
    s->setUnreliable([](const char* data, int length) {
      volatile unsigned sum = 0;
      for (int i = 0; i < length; ++i) sum = sum + static_cast<unsigned char>(data[i]);
    });
    s->listen(kUid);
    return s;
  }();
  return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (const auto datagram = devlink::P2PDatagram::parse(bytes)) {
    volatile size_t touched = datagram->relayedPayload(kUid).size();
    if (const auto message = devlink::P2PMessage::parse(datagram->payload)) {
      touched = touched + message->peerCandidates().size() + message->ipList("LocalIp").size() +
                message->text("Uid").value_or("").size() +
                static_cast<size_t>(message->number("Type").value_or(0)) +
                message->hasAll({"Key", "Uid"});
    }
  }
  // The first byte picks the sender: a rendezvous server or a stranger.
  static const devlink::UdpEndpoint senders[] = {
      {0x7f000001, 9}, {0x7f000001, 13}, {0x7f000001, 40000}, {0x7f000002, 5000}};
  auto& session = deviceSession();
  session.deliver(bytes, senders[data[0] % 4]);
  if (session.state() == devlink::P2PStateIdle) session.listen(kUid);
  return 0;
}

// The relay session against the protocol's own bytes: the registration, the app's commands and
// every code the relay sends are written here by hand, and the relay is a plain socket of the
// test, so nothing of the session's own message code stands on the other side.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/access_data.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
#include "tcp_peer.h"
#include "wire_bytes.h"

namespace devlink {
namespace relay_wire_test {

using linktest::Bytes;
using linktest::operator+;
using platform::testing::waitUntil;

constexpr int kWaitMs = linktest::TcpPeer::kWaitMs;

// One whole message from the client: its 8-byte header and the payload its len announces.
Bytes readMessage(linktest::TcpPeer& peer) {
  const std::string header = peer.read(8);
  Bytes message(header.begin(), header.end());
  // Without 8 bytes there is no length to read; the stump goes back as it is, and the caller's
  // comparison fails on it.
  if (message.size() < 8) return message;
  int32_t len = 0;
  // The length sits in bytes 4 to 7, low byte first, and is copied in the machine's own order,
  // which suits little-endian hosts: 2e 00 00 00 gives 46.
  std::memcpy(&len, message.data() + 4, 4);
  return message + peer.read(static_cast<size_t>(len));
}

void write(linktest::TcpPeer& peer, const Bytes& bytes) {
  // Built from iterators, so zero bytes within the message do not cut it short.
  peer.write(std::string(bytes.begin(), bytes.end()));
}

struct Event {
  bool message;
  int type;
  Bytes data;
  bool operator==(const Event&) const = default;
};

// gtest uses this to print events that differ; it has to stay in Event's namespace to be found.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << (e.message ? "message " : "state ") << e.type << " (" << e.data.size() << " bytes)";
}

// Hands out events one at a time in the order they came, so a test reads them like a script and an
// unexpected event shows up at the next comparison.
class Events {
 public:
  AccessDataCallback callback() {
    return [this](const LinkEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back({e.message, e.type(), Bytes(e.data.begin(), e.data.end())});
    };
  }
  // The next event, waited for.
  std::optional<Event> next() {
    // The lock is taken inside each check and released between checks, so the callback can add an
    // event during the wait.
    if (!waitUntil(
            [&] {
              std::lock_guard lock(mutex_);
              return taken_ < events_.size();
            },
            kWaitMs))
      return std::nullopt;
    std::lock_guard lock(mutex_);
    // The event is still there after the lock was let go in between: entries are added but never
    // removed. A timeout gives nullopt, which equals no Event, so the comparison fails instead of
    // reading past the end.
    return events_[taken_++];
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  size_t taken_ = 0;
};

class RelayWire : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is shared by the process; a copy is changed and put back so the other
    // values stay as they are.
    auto values = platform::Config::get();
    values.relay = {"127.0.0.1", peer.port()};
    platform::Config::set(values);
  }
  // Opens a session as uid and token and reads its registration.
  Bytes open(const std::string& uid, const std::string& token) {
    EXPECT_EQ(relay.init(uid, token, events.callback()), 0);
    // start() returns before the relay has answered, which lets this one thread go on to play the
    // relay's side.
    EXPECT_GT(relay.start(), 0);
    EXPECT_TRUE(peer.accept());
    return readMessage(peer);
  }
  Bytes openAccepted() {
    const Bytes registration = open("PLDEV000000000000001", "tok-1");
    // The accepting reply repeats the registration code with no body: 0x2711 is 10001, sent low
    // byte first.
    write(peer, {0x11, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(events.next(), (Event{false, 0, {}}));
    return registration;
  }

  linktest::TcpPeer peer;
  // Declared before relay and so destroyed after it, because relay's callback points in here.
  Events events;
  AccessData relay;  // its own instance: the test owns its workers' lifetime
};

TEST_F(RelayWire, RegistrationIsCode10001WithTheUidAndTokenText) {
  // 0x2e is 46, the length of the text: 21 characters of fixed JSON, 20 of uid and 5 of token.
  const Bytes expected = Bytes{0x11, 0x27, 0x00, 0x00, 0x2e, 0x00, 0x00, 0x00} +
                         R"({"UID":"PLDEV000000000000001","token":"tok-1"})";
  EXPECT_EQ(openAccepted(), expected);
}

TEST_F(RelayWire, RegistrationEscapesWhatWouldBreakItsText) {
  const Bytes expected = Bytes{0x11, 0x27, 0x00, 0x00, 0x29, 0x00, 0x00, 0x00} +
                         R"({"UID":"PL\"DEV","token":"a\/b\\c\u001f"})";
  EXPECT_EQ(open("PL\"DEV", "a/b\\c\x1f"), expected);
  EXPECT_EQ(relay.init(std::string("PL\0DEV", 6), "tok-1", events.callback()), -1)
      << "a zero byte would end the text early";
}

TEST_F(RelayWire, EveryRelayCodeReachesTheCallbackAsItsEvent) {
  openAccepted();
  struct Row {
    const char* name;
    Bytes wire;
    Event event;
  };
  // The code comes first and the length from byte 4, both low byte first: 0x57 0x04 is 1111 and
  // 0x12 0x27 is 10002. The padding row shows that the code is just the first two bytes; read as
  // four, 0xffff0065 would not be 101.
  const Row rows[] = {
      {"key frame",
       {0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'k', 'e', 'y'},
       {true, RelayEventH264KeyFrame, {'k', 'e', 'y'}}},
      {"frame",
       {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'f'},
       {true, RelayEventH264Frame, {'f'}}},
      {"AAC frame",
       {0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'a'},
       {true, RelayEventAACFrame, {'a'}}},
      {"notice", {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {true, 8, {}}},
      {"P2P ready", {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {true, 9, {}}},
      {"stream answer", {0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {true, 22, {}}},
      {"padding is ignored",
       {0x65, 0x00, 0xff, 0xff, 0x01, 0x00, 0x00, 0x00, 0x01},
       {true, 101, {0x01}}},
      {"device connected",
       {0x57, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'k'},
       {true, 1111, {'k'}}},
      {"device busy",
       Bytes{0x12, 0x27, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00} + R"({"username":"carol"})",
       {true, 10002, Bytes{} + R"({"username":"carol"})"}},
      {"message 0 is not the registration",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {true, 0, {}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write(peer, row.wire);
    // Waiting for each event before the next write ties a failure to its row. The rows share one
    // session, so a row that ended it would make the following ones fail too.
    EXPECT_EQ(events.next(), row.event);
  }

  // The server's end of the session is the last event; the client hangs up.
  write(peer, {0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(events.next(), (Event{true, 23, {}}));
  EXPECT_EQ(peer.readToEnd(), "") << "the client hangs up";
}

TEST_F(RelayWire, CommandsGoOutAsTheirCodes) {
  openAccepted();
  struct Row {
    const char* name;
    std::function<int()> send;
    Bytes wire;
  };
  const uint8_t audio[] = {'p', 'c', 'm'};
  const uint8_t resolution[] = {0x02, 0x00};
  // Each command is expected as its code, zero padding and a length, with the payload untouched:
  // 0x86 is 134, followed by a length of 2 and the two resolution bytes.
  const Row rows[] = {
      {"start stream",
       [&] { return relay.startAV(); },
       {0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"stop stream",
       [&] { return relay.stopAV(); },
       {0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"talk audio",
       [&] { return relay.sendAccAudioData(audio); },
       {0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'p', 'c', 'm'}},
      {"set resolution",
       [&] { return relay.sendCmdData(CommandCodeSetResolution, resolution); },
       {0x86, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.send(), 0);
    // Takes exactly one message off the socket, so surplus bytes from one command would spoil the
    // comparison of the next.
    EXPECT_EQ(readMessage(peer), row.wire);
  }
  ASSERT_EQ(relay.stop(), 0);
  // The app's own stop() is reported as an IOError state, and nothing is written to the relay
  // before the socket closes.
  EXPECT_EQ(events.next(), (Event{false, RelayEventIOError, {}}));
  EXPECT_EQ(peer.readToEnd(), "") << "the client hangs up";
}

TEST_F(RelayWire, SessionsThatDoNotOpenEndWithTheirCode) {
  struct Row {
    const char* name;
    Bytes reply;  // empty: the relay hangs up instead
    int event;
  };
  // Registration counts as accepted just for code 10001 with an empty body. One extra byte or the
  // neighbouring code 10002 is a refusal, while a hang-up without a reply is an IOError.
  const Row rows[] = {
      {"reply with a body",
       {0x11, 0x27, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
       RelayEventRegisterRefused},
      {"reply of another code",
       {0x12, 0x27, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       RelayEventRegisterRefused},
      {"no reply", {}, RelayEventIOError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // 8 header bytes and 46 of text. The same relay object opens a new session for each row, so a
    // failed one must not block the next init() and start().
    ASSERT_EQ(open("PLDEV000000000000001", "tok-1").size(), 8u + 0x2e);
    if (row.reply.empty()) {
      peer.hangUp();
    } else {
      write(peer, row.reply);
    }
    EXPECT_EQ(events.next(), (Event{false, row.event, {}}));
    peer.hangUp();
  }

  // A port bound but not listening refuses the connection.
  const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port field is still zero, so bind picks a free port, and the call below writes its number
  // back into address.
  ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), length), 0);
  ::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length);
  auto values = platform::Config::get();
  // Just the port changes; the host is the loopback address from SetUp. The socket stays bound
  // until the event has arrived, so nothing else can take the port and listen on it.
  values.relay.port = ntohs(address.sin_port);
  platform::Config::set(values);
  ASSERT_EQ(relay.init("PLDEV000000000000001", "tok-1", events.callback()), 0);
  ASSERT_GT(relay.start(), 0);
  EXPECT_EQ(events.next(), (Event{false, RelayEventConnectFailed, {}}));
  ::close(bound);
}

}  // namespace relay_wire_test
}  // namespace devlink

/*
 * Checks the Wi-Fi setup sender from its length coding up to whole transmissions, in which the
 * information lies in the sizes of UDP datagrams, not in their bytes. The coding tests compare
 * Ftc20's list of lengths with numbers worked out by hand. The sending tests write a loopback port
 * into the shared platform::Config before they make a FirstTimeConfig, start it, wait for a
 * condition and stop it. What was sent is then judged from the sender's own counters, from raw
 * datagrams captured by LoopbackReceiver, or from what a simulated device decoded.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "length_decoder.h"
#include "onboarding/first_time_config.h"
#include "onboarding/ftc20.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
#include "platform/wifi_name.h"
#include "smart_config_device.h"

using onboarding::ConfigRefused;
using onboarding::FirstTimeConfig;
using onboarding::Ftc20;

namespace {

std::vector<uint32_t> lengths(const QByteArray& ssid, const QByteArray& key,
                              const QByteArray& free) {
  return Ftc20(ssid, key, free, false).getPackets();
}

// The sender's ports inside this test's own network: the gateway's port where the test's
// device listens, and the mDNS membership on the loopback.
void pointSenderAt(uint16_t gatewayPort, int sendingMs = 30000, int pauseMs = 5000) {
  // Starts from the current values so that entries written earlier survive, and replaces just
  // these four. The config is shared by the whole process and is not put back here. A test that
  // used short times, such as 50 ms of sending, therefore leaves them behind until the next call
  // restores the defaults of 30000 and 5000.
  platform::ConfigValues values = platform::Config::get();
  values.extra["onboarding.smartConfigPort"] = std::to_string(gatewayPort);
  values.extra["onboarding.mdnsInterface"] = "lo";
  values.extra["onboarding.sendingMs"] = std::to_string(sendingMs);
  values.extra["onboarding.pauseMs"] = std::to_string(pauseMs);
  platform::Config::set(values);
}

// A missing key means no password, which codes the same as an empty one. The encryption key keeps
// its default, because the constructor refuses options that carry one.
FirstTimeConfig::Options optionsFor(const QString& ssid, std::optional<QString> key,
                                    QByteArray free = {}) {
  FirstTimeConfig::Options options;
  options.ip = "127.0.0.1";
  options.ssid = ssid;
  options.key = std::move(key);
  options.freeData = std::move(free);
  options.delayUs = 0;
  return options;
}

// Every datagram that reaches its port on the loopback, in order of arrival.
class LoopbackReceiver {
 public:
  // The port stays 0 when bind or getsockname fails, so a caller can tell a dead receiver by
  // checking port().
  LoopbackReceiver() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    // Room for whole batches while the reader lags behind.
    const int room = 8 << 20;
    // The forced variant may exceed the system's limit on receive buffers but needs a privilege.
    // Without it the plain option is used, which the kernel caps at that limit.
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    // Binding with port 0 lets the kernel pick a free one, and getsockname reads back which it
    // was. Fixed ports could clash with another receiver or process.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) == 0)
      port_ = ntohs(local.sin_port);
    // Started last, when the socket and port are set. The reader also uses the flag, the mutex and
    // the list, which are already built because reader_ is declared after them.
    reader_ = std::thread([this] { read(); });
  }
  // The reader notices the cleared flag within one 20 ms poll. The join comes before the close, or
  // the thread could still be polling a descriptor number that has been given to something else.
  ~LoopbackReceiver() {
    running_ = false;
    reader_.join();
    close(fd_);
  }

  uint16_t port() const { return port_; }
  size_t count() const {
    const std::lock_guard lock(mutex_);
    return datagrams_.size();
  }
  // Returns a copy made under the lock, so a caller can walk it while further datagrams arrive.
  std::vector<QByteArray> datagrams() const {
    const std::lock_guard lock(mutex_);
    return datagrams_;
  }

 private:
  void read() {
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so recv cannot cut a datagram
    // short and falsify its length.
    std::vector<char> buffer(65536);
    while (running_) {
      pollfd ready{fd_, POLLIN, 0};
      // The short timeout is what lets the loop look at running_ again when nothing arrives.
      if (poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
      // Only a negative result is skipped. Zero means an empty datagram, which has to be recorded:
      // a second sync set to length -4 is sent as one.
      if (n < 0) continue;
      const std::lock_guard lock(mutex_);
      datagrams_.emplace_back(buffer.data(), qsizetype(n));
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> running_{true};
  mutable std::mutex mutex_;
  std::vector<QByteArray> datagrams_;
  std::thread reader_;
};

// A datagram as "<byte>*<count>" when it repeats one byte (all of them here), else its bytes.
std::string shape(const QByteArray& datagram) {
  // The emptiness test must come first, since datagram[0] needs at least one byte. Three letters a
  // give "a*3", "Q" gives "Q*1", and "xyz" and the empty datagram stay as they are. This keeps a
  // failed comparison readable when datagrams run to 1199 bytes.
  if (!datagram.isEmpty() && datagram.count(datagram[0]) == datagram.size())
    return std::string(1, datagram[0]) + "*" + std::to_string(datagram.size());
  return datagram.toStdString();
}

// One batch as it should leave: `passes` passes over the lengths, each entry after its sync.
std::vector<std::string> batchOf(const std::vector<uint32_t>& lengths, int passes,
                                 const QByteArray& sync1, const QByteArray& sync2) {
  std::vector<std::string> out;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t i = 0; i < lengths.size(); ++i) {
      // Even positions in the list follow the first sync and odd ones the second. For the name
      // "ab" with no key, a pass begins a*3, 1*1099, b*23, 1*30. Its 8 entries make 16 datagrams a
      // pass, and so 64 for four passes.
      out.push_back(shape(i % 2 == 0 ? sync1 : sync2));
      out.push_back(shape(QByteArray(qsizetype(lengths[i]), '1')));
    }
  }
  return out;
}

// The first `size` datagrams of a transmission: its first batch.
std::vector<std::string> firstDatagrams(FirstTimeConfig& config, const LoopbackReceiver& receiver,
                                        size_t size) {
  // The sender may be well into later batches by the time it is stopped, so the copy below is cut
  // at `size`. If the wait runs out, the result is shorter than expected and the caller's
  // comparison fails too. The wait uses EXPECT because an ASSERT cannot be used in a function that
  // returns a value.
  config.transmitSettings();
  EXPECT_TRUE(platform::testing::waitUntil([&] { return receiver.count() >= size; }));
  config.stopTransmitting();
  std::vector<std::string> out;
  for (const QByteArray& datagram : receiver.datagrams()) {
    if (out.size() == size) break;
    out.push_back(shape(datagram));
  }
  return out;
}

}  // namespace

// A field is a marker length (1099 for the name, 1199 for the key, 1149 for the free data), then
// 28 plus its byte count, then two entries a byte, high nibble first. "abc" has the nibbles 6 1 6
// 2 6 3. Entry 0 is 593 + 16 * (0 ^ 0) + 6 = 599, and entry 1 is 593 + 16 * (6 ^ 1) + 1 = 706.
// Coded entries lie between 593 and 848, so they cannot be mistaken for a marker or a count.
TEST(LengthList, CodesEachFieldAsTheTableSays) {
  struct Case {
    const char* what;
    QByteArray ssid, key, free;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"the worked example", "abc", "", "", {1099, 31, 599, 706, 647, 675, 695, 644, 1199, 28}},
      {"empty name and key", "", "", "", {1099, 28, 1199, 28}},
      {"free data of one byte carry no section", "", "", "\x03", {1099, 28, 1199, 28}},
      // 0x03 0x41: nibbles 0 3 4 1; entry k = 593 + 16 (n[k-1] ^ k) + n[k].
      {"free data of two bytes",
       "",
       "",
       "\x03\x41",
       {1099, 28, 1199, 28, 1149, 30, 593, 593 + 16 * 1 + 3, 593 + 16 * (3 ^ 2) + 4,
        593 + 16 * (4 ^ 3) + 1}},
      // The key's first entry starts afresh: previous nibble 0, position 0.
      {"fresh state per field", "a", "a", "", {1099, 29, 599, 706, 1199, 29, 599, 706}},
      // "é" is C3 A9 in UTF-8: S counts bytes.
      {"non-ASCII name as UTF-8",
       QString("é").toUtf8(),
       "",
       "",
       {1099, 30, 593 + 0xC, 593 + 16 * (0xC ^ 1) + 3, 593 + 16 * (3 ^ 2) + 0xA,
        593 + 16 * (0xA ^ 3) + 9, 1199, 28}},
  };
  for (const Case& c : cases) EXPECT_EQ(lengths(c.ssid, c.key, c.free), c.expected) << c.what;
}

// Nine zero bytes give 18 entries whose nibbles are all 0, which leaves just the position in the
// sum. Entry 15 is 593 + 240 = 833, and entry 16 is 593 again. Without the wrap, position 16 would
// need a fifth bit and push the lengths past 848.
TEST(LengthList, PositionsWrapAfterSixteenEntries) {
  const std::vector<uint32_t> coded = Ftc20::writeBytes(QByteArray(9, '\0'));
  ASSERT_EQ(coded.size(), 18u);
  for (size_t k = 0; k < coded.size(); ++k) EXPECT_EQ(coded[k], 593 + 16 * (k % 16)) << k;
}

// The constructor does the refusing, so nothing is sent in this test. Limits count UTF-8 bytes,
// not letters: 17 letters of two bytes make 34, over the 32 allowed for a name.
TEST(FirstTimeConfigSetUp, RefusesWhatItCannotSendRight) {
  pointSenderAt(15000);
  struct Case {
    const char* what;
    FirstTimeConfig::Options options;
    ConfigRefused::Reason reason;
  };
  auto withIp = [](FirstTimeConfig::Options o, std::string ip) {
    o.ip = std::move(ip);
    return o;
  };
  // The key has a proper AES-128 size, so it is refused for being there, not for its length.
  // Setting the same key later through setEncryptionKey is accepted.
  auto withEncryption = [](FirstTimeConfig::Options o) {
    o.encryptionKey = QByteArray("0123456789abcdef");
    return o;
  };
  const Case cases[] = {
      {"no gateway", withIp(optionsFor("home", "pw"), ""), ConfigRefused::Reason::NoGateway},
      {"0.0.0.0 is this host", withIp(optionsFor("home", "pw"), "0.0.0.0"),
       ConfigRefused::Reason::NoGateway},
      {"33-byte name", optionsFor(QString(33, 'n'), "pw"), ConfigRefused::Reason::SsidTooLong},
      {"17 two-byte letters", optionsFor(QString(17, QChar(0xe9)), "pw"),
       ConfigRefused::Reason::SsidTooLong},
      {"65-byte key", optionsFor("home", QString(65, 'k')), ConfigRefused::Reason::KeyTooLong},
      {"an encryption key", withEncryption(optionsFor("home", "pw")),
       ConfigRefused::Reason::EncryptionKey},
  };
  for (const Case& c : cases) {
    try {
      FirstTimeConfig config(c.options);
      // Reached only if the constructor did not throw. ADD_FAILURE does not leave the loop, so the
      // remaining rows still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ConfigRefused& refused) {
      EXPECT_EQ(refused.reason(), c.reason) << c.what;
    }
  }
  // The exact limits pass: 32 and 64 single-byte letters, then 16 two-byte letters, which also
  // make 32 bytes.
  EXPECT_NO_THROW(FirstTimeConfig(optionsFor(QString(32, 'n'), QString(64, 'k'))));
  EXPECT_NO_THROW(FirstTimeConfig(optionsFor(QString(16, QChar(0xe9)), std::nullopt)));
}

TEST(FirstTimeConfigSending, StreamsSyncThenEntryForEveryIndex) {
  devsim::SmartConfigDevice device({.homeSsid = "x", .homeKey = ""});
  pointSenderAt(device.start());
  FirstTimeConfig config(optionsFor("abc", std::nullopt));
  config.transmitSettings();
  // At least one batch must be out first, because a count of zero would pass the remainder check
  // below as well.
  ASSERT_TRUE(platform::testing::waitUntil([&] { return config.batches() >= 1; }));
  // The counter is read after the stop, when it no longer moves. The remainder check requires
  // whole batches, wherever in the stream the stop fell: 10 entries with their syncs are 20
  // datagrams a pass, 80 for four passes.
  config.stopTransmitting();
  // A batch: 4 passes of 10 entries, each after its sync.
  EXPECT_EQ(config.datagramsSent() % 80, 0u);
  EXPECT_EQ(config.sync1(), "aaa");
  EXPECT_EQ(config.sync2(), QByteArray(23, 'b'));
}

TEST(FirstTimeConfigSending, AStopRightAfterAStartEndsTheRun) {
  pointSenderAt(9);  // discard: nothing listens
  // Repeated because the stop can meet the new thread at a different point of its start each time.
  for (int i = 0; i < 20; ++i) {
    FirstTimeConfig config(optionsFor("home", "pw"));
    config.transmitSettings();
    config.stopTransmitting();
    EXPECT_FALSE(config.isTransmitting());
    // Read once stopTransmitting has returned. By then the sender must have finished, not merely
    // been told to.
    const uint64_t sent = config.datagramsSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // shows nothing more is sent
    EXPECT_EQ(config.datagramsSent(), sent);
  }
}

TEST(FirstTimeConfigSending, RestartKeepsOneSenderAndDestructionJoins) {
  pointSenderAt(9);
  auto config = std::make_unique<FirstTimeConfig>(optionsFor("home", "pw"));
  config->transmitSettings();
  // A second start without a stop between them has to replace the first run, not add a second
  // sender beside it.
  config->transmitSettings();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return config->batches() >= 2; }));
  config.reset();  // stops and joins; a sanitizer run would flag a thread left on a dead object
}

TEST(FirstTimeConfigSending, PausesAfterTheSendingStretchAndAStopEndsThePause) {
  // Sends for 50 ms and then pauses for 60 s, so the stop below is bound to land inside the pause.
  pointSenderAt(9, 50, 60000);
  FirstTimeConfig config(optionsFor("home", "pw"));
  config.transmitSettings();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return config.isSuspended(); }));
  const auto before = std::chrono::steady_clock::now();
  config.stopTransmitting();
  // Far below the 60 s pause: the stop ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
}

TEST(SmartConfigDevice, DecodesEachRowSentOnLoopbackDespiteLoss) {
  struct Case {
    const char* what;
    QString ssid;
    std::optional<QString> key;
    QByteArray free;
    int lossPercent;
  };
  // The free data literals are split because a hex escape takes in every hex digit after it:
  // joined up, \x05 would swallow the 12345 as well. In these rows the second byte is the number
  // of name bytes after it. The longest row codes to 2 + 64 + 2 + 128 = 196 entries.
  const Case cases[] = {
      {"plain", "home", QString("secret"), "", 0},
      {"no key", "home", std::nullopt, "", 0},
      {"free data", "home", QString("pw"),
       QByteArray("\x03\x05"
                  "12345"),
       0},
      {"non-ASCII name", QString::fromUtf8("Café ☕"), QString("pässword"), "", 0},
      {"longest", QString(32, 'n'), QString(64, 'k'), "", 0},
      {"a tenth of the datagrams lost", "home", QString("secret"),
       QByteArray("\x03\x02"
                  "42"),
       10},
  };
  for (const Case& c : cases) {
    // A new device for each row, so nothing decoded earlier can satisfy the wait. With loss,
    // entries missed in one pass can be picked up in a later one, since the sender repeats the
    // same list.
    devsim::SmartConfigDevice device({.homeSsid = c.ssid.toStdString(),
                                      .homeKey = c.key.value_or("").toStdString(),
                                      .lossPercent = c.lossPercent});
    // The port is known only once the device has started, and the config has to hold it before the
    // sender is made.
    pointSenderAt(device.start());
    FirstTimeConfig config(optionsFor(c.ssid, c.key, c.free));
    config.setDelay(50);
    config.transmitSettings();
    EXPECT_TRUE(platform::testing::waitUntil([&] { return device.joined(); })) << c.what;
    config.stopTransmitting();
    const auto decoded = device.decoded();
    ASSERT_TRUE(decoded) << c.what;
    EXPECT_EQ(decoded->ssid, c.ssid.toStdString()) << c.what;
    // Free data of one byte or none has no section in the coding, so the device reports it as
    // empty.
    EXPECT_EQ(decoded->freeData, c.free.size() > 1 ? c.free.toStdString() : "") << c.what;
  }
}

TEST(SmartConfigDevice, AWrongPasswordDoesNotJoin) {
  devsim::SmartConfigDevice device({.homeSsid = "home", .homeKey = "right"});
  pointSenderAt(device.start());
  FirstTimeConfig config(optionsFor("home", QString("wrong")));
  config.transmitSettings();
  // Waits for the decoding, because a join, which the other device test waits for, must not happen
  // here.
  ASSERT_TRUE(platform::testing::waitUntil([&] { return device.decoded().has_value(); }));
  config.stopTransmitting();
  EXPECT_EQ(device.decoded()->key, "wrong");
  EXPECT_FALSE(device.joined());
}

TEST(LengthDecoder, RefusesEntriesWhosePositionBitsDisagree) {
  std::vector<uint32_t> entries = Ftc20::writeBytes("ab");
  EXPECT_EQ(devsim::LengthDecoder::decodeField(entries), "ab");
  // "ab" codes to 599, 706, 647, 675. After the swap, position 1 holds 675, and 675 - 593 = 82 = 5
  // * 16 + 2. Its upper part is 5, but the previous nibble 6 and position 1 call for 6 ^ 1 = 7, so
  // the whole field is refused.
  std::swap(entries[1], entries[3]);  // a reordered pair
  EXPECT_EQ(devsim::LengthDecoder::decodeField(entries), std::nullopt);
}

// The sizes grow in steps of 32 bytes, two AES blocks, and the length byte counts towards them. 31
// bytes plus that one fill 32 exactly, while 32 bytes need 33 and so take 64.
TEST(EncryptData, PadsToWholeBlocksAndEncryptsWithAes128Ecb) {
  const QByteArray out = FirstTimeConfig::encryptData("0123456789abcdef", "hello");
  EXPECT_EQ(out.size(), 32);
  EXPECT_EQ(FirstTimeConfig::encryptData("0123456789abcdef", QByteArray(31, 'x')).size(), 32);
  EXPECT_EQ(FirstTimeConfig::encryptData("0123456789abcdef", QByteArray(32, 'x')).size(), 64);
  // The same block under the same key encrypts alike (ECB): zero padding, length byte first.
  EXPECT_EQ(out.mid(16, 16), FirstTimeConfig::encryptData("0123456789abcdef", "hello").mid(16, 16));
}

TEST(FirstTimeConfigSettings, EachSetterChangesWhatABatchSendsAndNothingElse) {
  const QByteArray a3(3, 'a'), b23(23, 'b');
  const QByteArray aesKey("0123456789abcdef");
  struct Case {
    const char* what;
    // std::function and not a plain function pointer, because the setEncryptionKey row captures
    // aesKey.
    std::function<void(FirstTimeConfig&)> change;
    int passes;
    QByteArray sync1, sync2;
    int32_t nSync;
  };
  const Case cases[] = {
      {"as made", [](FirstTimeConfig&) {}, 4, a3, b23, 10},
      {"setNSync is only kept", [](FirstTimeConfig& c) { c.setNSync(7); }, 4, a3, b23, 7},
      {"setNSetup", [](FirstTimeConfig& c) { c.setNSetup(2); }, 2, a3, b23, 10},
      {"setNSetup below one", [](FirstTimeConfig& c) { c.setNSetup(0); }, 1, a3, b23, 10},
      {"setLSync1", [](FirstTimeConfig& c) { c.setLSync1(5); }, 4, "aaaaa", b23, 10},
      {"setLSync2", [](FirstTimeConfig& c) { c.setLSync2(9); }, 4, a3, QByteArray(9, 'b'), 10},
      {"setLSync2 below zero", [](FirstTimeConfig& c) { c.setLSync2(-4); }, 4, a3, "", 10},
      {"setSync1", [](FirstTimeConfig& c) { c.setSync1("xyz"); }, 4, "xyz", b23, 10},
      {"setSync2", [](FirstTimeConfig& c) { c.setSync2("Q"); }, 4, a3, "Q", 10},
      {"setEncryptionKey", [&](FirstTimeConfig& c) { c.setEncryptionKey(aesKey); }, 4, a3, b23, 10},
      {"setDelay", [](FirstTimeConfig& c) { c.setDelay(20); }, 4, a3, b23, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A receiver of its own for each row keeps late datagrams from an earlier sender out of the
    // count. It is declared before the sender, so it outlives it.
    LoopbackReceiver receiver;
    ASSERT_NE(receiver.port(), 0);
    pointSenderAt(receiver.port());
    FirstTimeConfig config(optionsFor("ab", std::nullopt));
    // Taken before the setter runs, so the later comparison shows that no setter touches the coded
    // list.
    const std::vector<uint32_t> lengths = config.packets();
    c.change(config);
    // The passes set the size: 64 datagrams for four, 32 for two, and 16 when setNSetup(0) is
    // raised to one.
    const auto expected = batchOf(lengths, c.passes, c.sync1, c.sync2);
    EXPECT_EQ(firstDatagrams(config, receiver, expected.size()), expected);
    EXPECT_EQ(config.packets(), lengths);
    EXPECT_EQ(config.sync1(), c.sync1);
    EXPECT_EQ(config.sync2(), c.sync2);
    EXPECT_EQ(config.nSetup(), c.passes);
    EXPECT_EQ(config.nSync(), c.nSync);
  }

  FirstTimeConfig config(optionsFor("ab", std::nullopt));
  EXPECT_EQ(config.encryptionKey(), std::nullopt);
  config.setEncryptionKey(aesKey);
  EXPECT_EQ(config.encryptionKey(), aesKey);
  // The member function uses the stored key, so it must agree with the static one given that key.
  EXPECT_EQ(config.encryptData("hello"), FirstTimeConfig::encryptData(aesKey, "hello"));
}

TEST(FirstTimeConfigSetUp, TheShortSetUpsTakeTheGatewayAndNameFromTheNetworkHelper) {
  // Kept so that the shared Wi-Fi name can be put back at the end; later tests in this process use
  // the same one.
  const auto before = platform::WifiName::shared();
  auto wifi = std::make_shared<platform::FakeWifiName>();
  wifi->setName("home");
  platform::WifiName::setShared(wifi);
  struct Case {
    const char* what;
    std::function<std::unique_ptr<FirstTimeConfig>()> make;
    QByteArray key;
    // Absent and empty are told apart: an empty encryption key is accepted and kept as given,
    // while leaving it out gives nullopt.
    std::optional<QByteArray> encryptionKey;
  };
  const Case cases[] = {
      {"init: the empty key", [] { return FirstTimeConfig::init(); }, "", std::nullopt},
      {"initWithKey", [] { return FirstTimeConfig::initWithKey(QString("pw")); }, "pw",
       std::nullopt},
      {"initWithKey without a key", [] { return FirstTimeConfig::initWithKey(std::nullopt); }, "",
       std::nullopt},
      {"initWithKey with an empty encryption key",
       [] { return FirstTimeConfig::initWithKey(QString("pw"), QByteArray()); }, "pw",
       QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackReceiver receiver;
    pointSenderAt(receiver.port());
    // Read again after pointSenderAt, so that writing the gateway does not undo the port it has
    // just set.
    platform::ConfigValues values = platform::Config::get();
    values.extra["onboarding.gateway"] = "127.0.0.1";
    platform::Config::set(values);
    const auto config = c.make();
    const std::vector<uint32_t> lengths = Ftc20("home", c.key, {}, false).getPackets();
    EXPECT_EQ(config->packets(), lengths);
    EXPECT_EQ(config->nSetup(), 4);
    EXPECT_EQ(config->nSync(), 10);
    EXPECT_EQ(config->delay(), 1u);
    EXPECT_EQ(config->encryptionKey(), c.encryptionKey);
    const auto expected = batchOf(lengths, 4, "aaa", QByteArray(23, 'b'));
    EXPECT_EQ(firstDatagrams(*config, receiver, expected.size()), expected);
  }
  // Runs while the gateway is still configured. With it erased, a missing gateway could cause the
  // same exception and hide whether the encryption key is refused.
  EXPECT_THROW(FirstTimeConfig::initWithKey(QString("pw"), QByteArray("0123456789abcdef")),
               ConfigRefused);
  platform::ConfigValues values = platform::Config::get();
  values.extra.erase("onboarding.gateway");
  platform::Config::set(values);
  platform::WifiName::setShared(before);
}

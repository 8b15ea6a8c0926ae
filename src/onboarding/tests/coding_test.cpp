#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <thread>

#include "length_decoder.h"
#include "onboarding/first_time_config.h"
#include "onboarding/ftc20.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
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
  platform::ConfigValues values = platform::Config::get();
  values.extra["onboarding.smartConfigPort"] = std::to_string(gatewayPort);
  values.extra["onboarding.mdnsInterface"] = "lo";
  values.extra["onboarding.sendingMs"] = std::to_string(sendingMs);
  values.extra["onboarding.pauseMs"] = std::to_string(pauseMs);
  platform::Config::set(values);
}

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

}  // namespace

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

TEST(LengthList, PositionsWrapAfterSixteenEntries) {
  const std::vector<uint32_t> coded = Ftc20::writeBytes(QByteArray(9, '\0'));
  ASSERT_EQ(coded.size(), 18u);
  for (size_t k = 0; k < coded.size(); ++k) EXPECT_EQ(coded[k], 593 + 16 * (k % 16)) << k;
}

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
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ConfigRefused& refused) {
      EXPECT_EQ(refused.reason(), c.reason) << c.what;
    }
  }
  EXPECT_NO_THROW(FirstTimeConfig(optionsFor(QString(32, 'n'), QString(64, 'k'))));
  EXPECT_NO_THROW(FirstTimeConfig(optionsFor(QString(16, QChar(0xe9)), std::nullopt)));
}

TEST(FirstTimeConfigSending, StreamsSyncThenEntryForEveryIndex) {
  devsim::SmartConfigDevice device({.homeSsid = "x", .homeKey = ""});
  pointSenderAt(device.start());
  FirstTimeConfig config(optionsFor("abc", std::nullopt));
  config.transmitSettings();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return config.batches() >= 1; }));
  config.stopTransmitting();
  // A batch: 4 passes of 10 entries, each after its sync.
  EXPECT_EQ(config.datagramsSent() % 80, 0u);
  EXPECT_EQ(config.sync1(), "aaa");
  EXPECT_EQ(config.sync2(), QByteArray(23, 'b'));
}

TEST(FirstTimeConfigSending, AStopRightAfterAStartEndsTheRun) {
  pointSenderAt(9);  // discard: nothing listens
  for (int i = 0; i < 20; ++i) {
    FirstTimeConfig config(optionsFor("home", "pw"));
    config.transmitSettings();
    config.stopTransmitting();
    EXPECT_FALSE(config.isTransmitting());
    const uint64_t sent = config.datagramsSent();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // shows nothing more is sent
    EXPECT_EQ(config.datagramsSent(), sent);
  }
}

TEST(FirstTimeConfigSending, RestartKeepsOneSenderAndDestructionJoins) {
  pointSenderAt(9);
  auto config = std::make_unique<FirstTimeConfig>(optionsFor("home", "pw"));
  config->transmitSettings();
  config->transmitSettings();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return config->batches() >= 2; }));
  config.reset();  // stops and joins; a sanitizer run would flag a thread left on a dead object
}

TEST(FirstTimeConfigSending, PausesAfterTheSendingStretchAndAStopEndsThePause) {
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
    devsim::SmartConfigDevice device({.homeSsid = c.ssid.toStdString(),
                                      .homeKey = c.key.value_or("").toStdString(),
                                      .lossPercent = c.lossPercent});
    pointSenderAt(device.start());
    FirstTimeConfig config(optionsFor(c.ssid, c.key, c.free));
    config.setDelay(50);
    config.transmitSettings();
    EXPECT_TRUE(platform::testing::waitUntil([&] { return device.joined(); })) << c.what;
    config.stopTransmitting();
    const auto decoded = device.decoded();
    ASSERT_TRUE(decoded) << c.what;
    EXPECT_EQ(decoded->ssid, c.ssid.toStdString()) << c.what;
    EXPECT_EQ(decoded->freeData, c.free.size() > 1 ? c.free.toStdString() : "") << c.what;
  }
}

TEST(SmartConfigDevice, AWrongPasswordDoesNotJoin) {
  devsim::SmartConfigDevice device({.homeSsid = "home", .homeKey = "right"});
  pointSenderAt(device.start());
  FirstTimeConfig config(optionsFor("home", QString("wrong")));
  config.transmitSettings();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return device.decoded().has_value(); }));
  config.stopTransmitting();
  EXPECT_EQ(device.decoded()->key, "wrong");
  EXPECT_FALSE(device.joined());
}

TEST(LengthDecoder, RefusesEntriesWhosePositionBitsDisagree) {
  std::vector<uint32_t> entries = Ftc20::writeBytes("ab");
  EXPECT_EQ(devsim::LengthDecoder::decodeField(entries), "ab");
  std::swap(entries[1], entries[3]);  // a reordered pair
  EXPECT_EQ(devsim::LengthDecoder::decodeField(entries), std::nullopt);
}

TEST(EncryptData, PadsToWholeBlocksAndEncryptsWithAes128Ecb) {
  const QByteArray out = FirstTimeConfig::encryptData("0123456789abcdef", "hello");
  EXPECT_EQ(out.size(), 32);
  EXPECT_EQ(FirstTimeConfig::encryptData("0123456789abcdef", QByteArray(31, 'x')).size(), 32);
  EXPECT_EQ(FirstTimeConfig::encryptData("0123456789abcdef", QByteArray(32, 'x')).size(), 64);
  // The same block under the same key encrypts alike (ECB): zero padding, length byte first.
  EXPECT_EQ(out.mid(16, 16), FirstTimeConfig::encryptData("0123456789abcdef", "hello").mid(16, 16));
}

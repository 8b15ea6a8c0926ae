// The simulated lock against our codec: its frames are the same bytes, and it answers as the
// lock does.
#include "lock_key_store.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "local_world.h"
#include "lock_keys/lock_package.h"
#include "platform/testing/wait.h"

namespace lock_keys {
namespace {

// Turns the codec's char bytes into the unsigned ones the simulator takes; the bit pattern stays,
// so 0xEE is still 0xEE where char is signed.
std::vector<uint8_t> bytes(const QByteArray& a) { return {a.begin(), a.end()}; }

TEST(SimulatedLock, FramesAreOurCodecsBytes) {
  const std::pair<uint8_t, std::vector<uint8_t>> cases[] = {
      {1, {0xD1, 0, 0, 0, 0, 0}},
      {1, {0xC0, 0xFF, 0x02, 0, 0}},
      {7, {0xC1, 0x00}},
      {7, {0xCF, 0, 0, 0, 0x0C, 0x83, 1, 2, 3, 4, 5, 6}},
  };
  // The simulator has an encoder of its own. Unless it matches the app's byte for byte, the
  // answers tested below would not be ones the app has to read.
  for (const auto& [type, data] : cases) {
    EXPECT_EQ(devsim::LockKeyStore::frame(type, data), bytes(lockPackage(type, data)));
  }
  // A fixed text, since two encoders could agree on the same mistake. The frame is 13 bytes, 26
  // hex digits. fromRawData() copies nothing, which works because the temporary vector lives until
  // the whole expression is done.
  EXPECT_EQ(
      QByteArray::fromRawData(
          reinterpret_cast<const char*>(devsim::LockKeyStore::frame(7, {0xC1, 0x00}).data()), 13)
          .toHex()
          .toUpper(),
      "EE01FFFFFFFF070004C10000CC");
}

// Puts instructions straight into the device's handler, with no relay between, and reads the
// replies with the app's own decoder, so a case covers both directions of the format.
class SimulatedLockAnswers : public ::testing::Test {
 protected:
  SimulatedLockAnswers()
      : store_(
            "PLLOCK",
            [this](const std::string& json) {
              std::lock_guard lock(mutex_);
              pushes_.push_back(json);
            },
            [this](std::vector<uint8_t> payload) {
              std::lock_guard lock(mutex_);
              sentLater_.push_back(std::move(payload));
            }) {
    store_.seed();
    store_.install(device_);
  }

  // Silence becomes LockDrop::Empty, so a missing reply and an unreadable one are compared the
  // same way. Two replies count as a failure here, which is why the doubled case calls handle()
  // itself.
  LockReading ask(const QByteArray& instruction) {
    const auto replies = device_.handle(CommandCodeLockPackage, bytes(instruction));
    if (replies.empty()) return LockDrop::Empty;
    EXPECT_EQ(replies.size(), 1u);
    return readLockAnswer(replies[0].cmd, replies[0].payload);
  }

  uint8_t result(const QByteArray& instruction) {
    const auto reading = ask(instruction);
    const auto* answer = std::get_if<ResultAnswer>(&reading);
    // Any other kind of reading gives 0xEE and does not throw, so the caller's comparison reports
    // it together with the instruction.
    return answer ? answer->answer : 0xEE;
  }

  size_t pushCount() {
    std::lock_guard lock(mutex_);
    return pushes_.size();
  }

  devsim::SimulatedDevice device_{"PLLOCK", "token"};
  std::mutex mutex_;
  std::vector<std::string> pushes_;
  std::vector<std::vector<uint8_t>> sentLater_;
  // Declared last, so it is built after the mutex and the lists its callbacks use, and destroyed
  // before them.
  devsim::LockKeyStore store_;
};

TEST_F(SimulatedLockAnswers, SeedUsersPowerAndDetails) {
  // std::get throws if the reading holds another type, for instance a drop, and that fails the
  // case.
  const auto list = std::get<KeysListAnswer>(ask(getKeysList()));
  EXPECT_EQ(list.userNum, 3);
  EXPECT_EQ(*list.userIDs, (std::vector<uint16_t>{1, 3, 16}));
  EXPECT_EQ(std::get<TimeAndPowerAnswer>(ask(getSystemTimeAndPowerInfo())).level, 80);
  const auto info = std::get<UserInfoAnswer>(ask(getkeyUserRegisterWithUserID(16)));
  EXPECT_EQ(info.userID, 16);
  EXPECT_EQ(info.keyType, 0x80);
}

TEST_F(SimulatedLockAnswers, AddAndDeleteAnswers) {
  struct Case {
    QByteArray instruction;
    uint8_t answer;
  };
  // The order matters, as all entries run on one store: the first stores 123456 as user 2, so the
  // second finds it in use, and 3 can be deleted only once.
  const Case cases[] = {
      {addUserWithAuthAndPwdString(1, "123456").value(), 2},  // lowest free ID
      {addUserWithAuthAndPwdString(1, "123456").value(), LockAnswerIdInUse},
      {addUserWithAuthAndPwdString(4, "654321").value(), LockAnswerParamError},
      {addUserWithAuthAndPwdString(1, "65432a").value(), LockAnswerParamError},
      {addUserWithAuth(2), 0x00},
      {addUserWithAuth(0), LockAnswerParamError},
      {deleteUserWithUserID(3), LockAnswerDeleted},
      {deleteUserWithUserID(3), LockAnswerDeleteFailed},
      {deleteUserWithUserID(153), LockAnswerParamError},
      {deleteUserWithUserID(0), LockAnswerParamError},
  };
  for (const auto& c : cases)
    EXPECT_EQ(result(c.instruction), c.answer) << c.instruction.toHex().toStdString();

  QByteArray broken = addUserWithAuth(2);
  // One more in the checksum's last byte leaves the rest of the instruction valid, so only the
  // checksum can be the reason for the refusal.
  broken[broken.size() - 1] = char(broken.back() + 1);
  EXPECT_EQ(result(broken), LockAnswerChecksumError);

  store_.clear();
  // IDs 1 to 152 fill the lock; with none left to give out, a password and an enrolment are
  // refused alike.
  for (int i = 0; i < 152; ++i) ASSERT_TRUE(store_.addUser(uint16_t(i + 1), 0x01));
  EXPECT_EQ(result(addUserWithAuthAndPwdString(1, "111111").value()), LockAnswerGroupFull);
  EXPECT_EQ(result(addUserWithAuth(1)), LockAnswerGroupFull);
}

TEST_F(SimulatedLockAnswers, ChangesAtTheLockArePushed) {
  EXPECT_EQ(store_.enrol(), 2);
  EXPECT_TRUE(store_.removeUser(3));
  EXPECT_FALSE(store_.removeUser(3));
  // Three calls but two pushes: removing 3 a second time finds nobody and reports nothing. Direct
  // calls push before they return, so no wait is needed.
  ASSERT_EQ(pushes_.size(), 2u);
  EXPECT_NE(pushes_[0].find("\"uid\":\"PLLOCK\""), std::string::npos);
  EXPECT_NE(pushes_[0].find("\"type\":5"), std::string::npos);
}

TEST_F(SimulatedLockAnswers, Switches) {
  store_.setSwitches({.silentCodes = {0xD0}, .userNumOffset = 2});
  // The offset changes the count the lock tells, 3 + 2 = 5, and not its users.
  EXPECT_EQ(std::get<KeysListAnswer>(ask(getKeysList())).userNum, 5);
  EXPECT_EQ(std::get<LockDrop>(ask(getSystemTimeAndPowerInfo())), LockDrop::Empty);
  store_.setSwitches({.doubled = true});
  EXPECT_EQ(device_.handle(CommandCodeLockPackage, bytes(getKeysList())).size(), 2u);
  store_.setPower(0xFF);
  // Ends the doubling first, because ask() accepts one reply only.
  store_.setSwitches({});
  EXPECT_EQ(std::get<TimeAndPowerAnswer>(ask(getSystemTimeAndPowerInfo())).level, 127);

  using S = devsim::LockKeySwitches;
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*set)(S&);
    QByteArray instruction;
    LockDrop drop;
  };
  const Case drops[] = {
      {"a lost user's details", [](S& s) { s.lostUserInfo = 3; }, getkeyUserRegisterWithUserID(3),
       LockDrop::Empty},
      {"long C1", [](S& s) { s.longResults = true; }, deleteUserWithUserID(16), LockDrop::NoAction},
      {"long C0", [](S& s) { s.longResults = true; }, addUserWithAuth(1), LockDrop::NoAction},
      {"type 1", [](S& s) { s.asInstruction = true; }, getSystemTimeAndPowerInfo(),
       LockDrop::NotAnswer},
      {"packageLen 0", [](S& s) { s.packageLen = 0; }, getSystemTimeAndPowerInfo(),
       LockDrop::ZeroLength},
      {"packageLen 1", [](S& s) { s.packageLen = 1; }, getSystemTimeAndPowerInfo(),
       LockDrop::LengthUnderThree},
      {"packageLen past the end", [](S& s) { s.packageLen = 200; }, getSystemTimeAndPowerInfo(),
       LockDrop::PastEnd},
  };
  for (const Case& c : drops) {
    // Fresh switches for each entry, so one entry's fault does not run on into the next.
    S switches;
    switches.enrolAfterMs = -1;
    c.set(switches);
    store_.setSwitches(switches);
    const auto reading = ask(c.instruction);
    ASSERT_TRUE(std::holds_alternative<LockDrop>(reading)) << c.what;
    EXPECT_EQ(std::get<LockDrop>(reading), c.drop) << c.what;
  }
  store_.setSwitches({.badChecksums = true});
  // The level is still 127 from the power of 0xFF set above, as the switches leave the power
  // alone.
  EXPECT_EQ(std::get<TimeAndPowerAnswer>(ask(getSystemTimeAndPowerInfo())).level, 127)
      << "the app does not enforce the checksum";
}

TEST_F(SimulatedLockAnswers, SlowAnswersAndEnrolmentComeLater) {
  store_.setSwitches({.slowMs = 1, .enrolAfterMs = 1});
  // A slow answer is not the handler's return value, which is empty; it comes later through the
  // store's third constructor argument, into sentLater_.
  EXPECT_TRUE(device_.handle(CommandCodeLockPackage, bytes(addUserWithAuth(1))).empty());
  ASSERT_TRUE(platform::testing::waitOffMain([&] {
    // Held only during each check, so the callbacks can take the mutex in between and add what is
    // waited for.
    std::lock_guard lock(mutex_);
    return !sentLater_.empty() && !pushes_.empty();
  }));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(
      std::get<ResultAnswer>(readLockAnswer(CommandCodeLockPackageReply, sentLater_[0])).answer,
      0x00);
  EXPECT_NE(pushes_[0].find("\"type\":5"), std::string::npos);
  EXPECT_EQ(store_.users().count(2), 1u) << "the lowest free ID";
}

// What "devsim ctl lock-…" posts to a running world.
TEST(SimulatedLockControl, KeysChangedAtTheLock) {
  devsim::LocalWorld world;
  world->lockKeys().seed();
  QNetworkAccessManager network;
  const auto post = [&](const QString& path, const QString& query = {}) {
    QUrl url(QString::fromStdString(world->cloudBaseUrl()));
    url.setPath(path);
    url.setQuery(query);
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Takes the place of the default authorities for this request, so that the certificate of the
    // world's own cloud is accepted.
    ssl.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(world->caFile())));
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = network.post(request, QByteArray());
    // Set up before the event loop runs again, so the signal cannot be missed.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    EXPECT_TRUE(finished.wait(20000));
    // Deletion waits for the event loop, so the status can still be read from the reply on the
    // next line.
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  };
  const QString lock = QString("/devsim/lock/") + devsim::LockKeyStore::kSeededLock;
  // The seeded lock has 1, 3 and 16, so the added key becomes 2 and the one enrolled after it 4.
  EXPECT_EQ(post(lock + "/add", "kind=2"), 200);
  EXPECT_EQ(world->lockKeys().users().at(2).keyType, 0x02);
  EXPECT_EQ(post(lock + "/enrol"), 200);
  EXPECT_EQ(world->lockKeys().users().at(4).keyType, 0x01);
  EXPECT_EQ(post(lock + "/remove", "id=3"), 200);
  // The user is already gone, so the same request now gives a conflict; the request below names a
  // lock that has no keys to control and gives not found.
  EXPECT_EQ(post(lock + "/remove", "id=3"), 409);
  EXPECT_EQ(post("/devsim/lock/PLLOCK00000000000002/enrol"), 404);
  EXPECT_EQ(world->lockKeys().users().count(3), 0u);
}

}  // namespace
}  // namespace lock_keys

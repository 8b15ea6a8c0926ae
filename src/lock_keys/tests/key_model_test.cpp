#include "lock_keys/key_model.h"

#include <gtest/gtest.h>

#include "lock_keys/key_names.h"
#include "platform/testing/strings.h"
#include "platform/user_defaults.h"

namespace lock_keys {
namespace {

using platform::testing::t;

constexpr const char* kLock = "PLLOCK00000000000001";
constexpr const char* kOtherLock = "PLLOCK00000000000002";

class KeyModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& defaults = platform::UserDefaults::standard();
    for (uint16_t id : {1, 2, 5, 10, 12}) defaults.remove(KeyNames::storedNameKey(id));
    for (const char* lock : {kLock, kOtherLock}) defaults.remove(KeyNames::lockNamesKey(lock));
  }
};

TEST_F(KeyModelTest, KindTextsOfEachSource) {
  const QString fp = t("KeyManagerViewLanguage10"), pw = t("KeyManagerViewLanguage11");
  const std::pair<uint8_t, QString> keyTypes[] = {
      {0x83, fp + "," + pw + "," + t("KeyManagerViewLanguage13")},
      {0x01, fp},
      {0x82, pw + "," + t("KeyManagerViewLanguage13")},
      {0x04, ""},
      {0x00, ""},
  };
  for (const auto& [bits, text] : keyTypes) EXPECT_EQ(KeyModel::kindTextForKeyType(bits), text);

  const std::pair<int64_t, QString> userTypes[] = {
      {0, fp},
      {1, pw},
      {2, t("KeyManagerViewLanguage12")},
      {3, ""},
      {4, t("KeyManagerViewLanguage15")},
      {-1, ""},
  };
  for (const auto& [type, text] : userTypes) EXPECT_EQ(KeyModel::kindTextForUserType(type), text);
  EXPECT_EQ(KeyModel::passwordKindText(), pw);
}

TEST_F(KeyModelTest, NamesAndLines) {
  const QString key = t("KeyManagerViewLanguage15"), user = t("KeyManagerViewLanguage14");
  const QString kinds = KeyModel::kindTextForKeyType(0x83);

  const auto full = KeyModel::make(kLock, 12, kinds, 0x0102030405060000u);
  EXPECT_EQ(full.userName, kinds + user + "0012");
  EXPECT_EQ(full.keyType, key + "0012-" + kinds);
  EXPECT_EQ(full.keyPwd, 0x0102030405060000u);

  const auto bare = KeyModel::make(kLock, 12, "");
  EXPECT_EQ(bare.userName, user + "0012");
  EXPECT_EQ(bare.keyType, key + "0012");

  // The stored key is hexadecimal, the shown number decimal.
  EXPECT_EQ(KeyNames::storedNameKey(10), "username000a");
  EXPECT_EQ(KeyNames::storedNameKey(152), "username0098");
  KeyNames::store(kLock, 10, "Alice");
  EXPECT_EQ(KeyModel::make(kLock, 10, kinds).userName, "Alice");
  EXPECT_EQ(KeyModel::make(kLock, 10, kinds).keyType, key + "0010-" + kinds);

  KeyNames::store(kLock, 2, "");
  EXPECT_EQ(KeyModel::make(kLock, 2, kinds).userName, "");  // an empty stored name stands

  platform::UserDefaults::standard().reload();  // written out, not only held
  EXPECT_EQ(KeyModel::make(kLock, 10, "").userName, "Alice");
  EXPECT_EQ(full.description(),
            "userName = " + full.userName + "\nkeyType = " + full.keyType + "\nuserID = 000c\n");
}

// A name or kind text holding "%1" is not a place for the user's number.
TEST_F(KeyModelTest, PercentSignsInEveryTextStayAsTheyCame) {
  for (const QString percent : {"50%1 off", "%2%3", "%L1", "%%4", "100%"}) {
    KeyModel model;
    model.userName = percent + "name";
    model.keyType = percent + "kind";
    model.userID = 0x2a;
    EXPECT_EQ(model.description(),
              "userName = " + model.userName + "\nkeyType = " + model.keyType + "\nuserID = 002a\n")
        << percent.toStdString();
  }
}

// Names kept before they were kept per lock belong to no lock in particular: a lock shows those
// of the users a full read finds on it, never one of a user it does not have; a removed name is
// gone for that lock only.
TEST_F(KeyModelTest, EarlierSharedNamesShowOnlyForUsersTheLockHas) {
  const QString user = t("KeyManagerViewLanguage14");
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(KeyNames::storedNameKey(1), "Front");
  defaults.setString(KeyNames::storedNameKey(5), "Back_gate_key");
  const auto nameOf = [](const char* lock, uint16_t id) {
    return KeyModel::make(lock, id, "").userName;
  };
  EXPECT_EQ(nameOf(kLock, 5), user + "0005") << "before a read nothing says 5 is at the lock";

  const uint16_t lockUsers[] = {1, 5}, otherLockUsers[] = {1, 2};
  KeyNames::keepOnly(kLock, lockUsers);
  KeyNames::keepOnly(kOtherLock, otherLockUsers);
  EXPECT_EQ(nameOf(kLock, 5), "Back_gate_key");
  KeyNames::remove(kLock, 5);
  KeyNames::store(kOtherLock, 1, "Garage side");
  defaults.reload();
  const struct {
    const char* lock;
    uint16_t id;
    QString name;
  } cases[] = {
      {kLock, 5, user + "0005"},       // removed: its next key starts without a name
      {kLock, 1, "Front"},             // the lock's other earlier names stay
      {kOtherLock, 5, user + "0005"},  // not at the other lock: its next key 5 is another key
      {kOtherLock, 1, "Garage side"},
      {kOtherLock, 2, user + "0002"},
  };
  for (const auto& c : cases) EXPECT_EQ(nameOf(c.lock, c.id), c.name) << c.lock << " " << c.id;
  EXPECT_EQ(KeyNames::name(kLock, 2), std::nullopt);
}

// A full read is all the lock has: the names of the users it lacks go, the others stay.
TEST_F(KeyModelTest, AFullReadDropsTheNamesOfUsersTheLockLacks) {
  KeyNames::store(kLock, 1, "Front");
  KeyNames::store(kLock, 10, "Back_gate_key");
  KeyNames::store(kOtherLock, 10, "Shed");
  const uint16_t users[] = {1, 2};
  KeyNames::keepOnly(kLock, users);
  platform::UserDefaults::standard().reload();
  EXPECT_EQ(KeyNames::name(kLock, 1), "Front");
  EXPECT_EQ(KeyNames::name(kLock, 10), std::nullopt);
  EXPECT_EQ(KeyNames::name(kOtherLock, 10), "Shed");
  KeyNames::keepOnly(kLock, {});
  EXPECT_EQ(KeyNames::name(kLock, 1), std::nullopt) << "a lock without users";
}

}  // namespace
}  // namespace lock_keys

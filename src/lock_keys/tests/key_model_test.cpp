#include "lock_keys/key_model.h"

#include <gtest/gtest.h>

#include "platform/testing/strings.h"
#include "platform/user_defaults.h"

namespace lock_keys {
namespace {

using platform::testing::t;

class KeyModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& defaults = platform::UserDefaults::standard();
    for (uint16_t id : {2, 10, 12}) defaults.remove(KeyModel::storedNameKey(id));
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

  const auto full = KeyModel::make(12, kinds, 0x0102030405060000u);
  EXPECT_EQ(full.userName, kinds + user + "0012");
  EXPECT_EQ(full.keyType, key + "0012-" + kinds);
  EXPECT_EQ(full.keyPwd, 0x0102030405060000u);

  const auto bare = KeyModel::make(12, "");
  EXPECT_EQ(bare.userName, user + "0012");
  EXPECT_EQ(bare.keyType, key + "0012");

  // The stored key is hexadecimal, the shown number decimal.
  EXPECT_EQ(KeyModel::storedNameKey(10), "username000a");
  EXPECT_EQ(KeyModel::storedNameKey(152), "username0098");
  KeyModel::storeName(10, "Alice");
  EXPECT_EQ(KeyModel::make(10, kinds).userName, "Alice");
  EXPECT_EQ(KeyModel::make(10, kinds).keyType, key + "0010-" + kinds);

  KeyModel::storeName(2, "");
  EXPECT_EQ(KeyModel::make(2, kinds).userName, "");  // an empty stored name stands

  platform::UserDefaults::standard().reload();  // written out, not only held
  EXPECT_EQ(KeyModel::make(10, "").userName, "Alice");
  EXPECT_EQ(full.description(),
            "userName = " + full.userName + "\nkeyType = " + full.keyType + "\nuserID = 000c\n");
}

}  // namespace
}  // namespace lock_keys

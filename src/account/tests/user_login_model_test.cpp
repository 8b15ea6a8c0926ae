/*
 * Checks that the session model saves and restores its values, keeps secrets out of its text form
 * and, with a keyring, out of the settings file. The tests share one model and one settings store,
 * so values left by a test are visible to the next. Before a restore the token in memory is
 * blanked or differs from the stored one, so a match can only come from storage.
 */
#include "account/user_login_model.h"

#include <gtest/gtest.h>

#include <QFile>

#include "desktop_keyring.h"
#include "platform/secret_store.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

TEST(UserLoginModel, SavedSessionSurvivesARestartAndLogoutKeepsItsValues) {
  auto& model = UserLoginModel::shareManager();
  model.setUsername("alice");
  model.setPassword("secret_pw1");
  model.setToken("tok-1");
  model.setReflash_key("rk-1");
  model.setUser_id(42);
  model.saveToDefaults(LoginKind::Account);

  auto& defaults = platform::UserDefaults::standard();
  defaults.reload();  // what a new process reads
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::Account);
  EXPECT_EQ(defaults.string(kUserTokenKey), "tok-1");
  EXPECT_EQ(defaults.integer(kUserIdKey), 42);
  // Masking with the group and other read bits must leave nothing: neither may read the settings
  // file.
  EXPECT_EQ(QFile(defaults.filePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());

  UserLoginModel::markSignedOut();
  // Signing out changes the stored login kind but leaves the saved values; the blanks set here
  // stay in memory, as saveToDefaults is not called.
  model.setToken({});
  model.setUser_id(0);
  model.restoreFromDefaults();
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  EXPECT_EQ(model.token(), "tok-1");
  EXPECT_EQ(model.username(), "alice");
  EXPECT_EQ(model.user_id(), 42);
}

TEST(UserLoginModel, TextFormKeepsSecretsOut) {
  auto& model = UserLoginModel::shareManager();
  model.setUsername("bob");
  model.setPassword("hunter2_pw");
  model.setToken("tok-secret-9");
  const QString text = model.description();
  EXPECT_TRUE(text.contains("bob"));
  EXPECT_FALSE(text.contains("hunter2_pw"));
  EXPECT_FALSE(text.contains("tok-secret-9"));
}

// A user name holding "%1" is not a place for the user's number.
TEST(UserLoginModel, PercentSignsInTheUserNameStayAsTheyCame) {
  auto& model = UserLoginModel::shareManager();
  const QString username = model.username();
  const int64_t userId = model.user_id();
  model.setUser_id(42);
  for (const QString name : {"50%1 off", "%2%3", "%L1", "%%4", "100%"}) {
    model.setUsername(name);
    // The label and number after the name are part of the check: were the name filled in first and
    // the number next, "50%1 off" would become "5042 off".
    EXPECT_TRUE(model.description().startsWith("\nusername = " + name + "\nuser_id = 42\n"))
        << model.description().toStdString();
  }
  model.setUsername(username);
  model.setUser_id(userId);
}

// On a desktop with a keyring an older version's secrets leave the settings file at the first
// start, which still restores them, and a sign-in writes none there.
TEST(SessionKeyring, SecretsLeaveTheSettingsFileAndTheSessionStillRestores) {
  static platform::testing::DesktopKeyring keyring;
  ASSERT_TRUE(keyring.ready()) << keyring.log().toStdString();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(kUsernameKey, "carol");
  defaults.setString(kPasswordKey, "old-pw-7");
  defaults.setString(kUserTokenKey, "old-tok-7");
  defaults.setString(kReflashKeyKey, "old-rk-7");
  defaults.setString(kWeChatAccessTokenKey, "old-wx-7");
  defaults.setInteger(kIsLoginTypeKey, 1);
  // The old secrets must be on disk before the first restore, or their absence later would prove
  // nothing.
  ASSERT_TRUE(defaults.synchronize());
  auto& secrets = UserLoginModel::secrets();
  if (secrets.place() == platform::SecretStore::Place::SettingsFile)
    GTEST_SKIP() << "the session's store was made before the keyring; ctest runs this suite alone";
  // Reads the file itself instead of asking the settings object, whose answer may come from
  // memory.
  const auto fileBytes = [&] {
    QFile file(defaults.filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };

  auto& model = UserLoginModel::shareManager();
  model.restoreFromDefaults();
  EXPECT_EQ(model.token(), "old-tok-7");
  EXPECT_EQ(model.password(), "old-pw-7");
  EXPECT_EQ(model.reflash_key(), "old-rk-7");
  ASSERT_TRUE(secrets.waitUntilStored(std::chrono::seconds(20)));
  EXPECT_EQ(secrets.place(), platform::SecretStore::Place::Keyring);
  // All four planted secrets start with "old-", so one search covers them, the WeChat token
  // included.
  EXPECT_FALSE(fileBytes().contains("old-")) << fileBytes().toStdString();

  model.setPassword("new-pw-8");
  model.setToken("new-tok-8");
  model.saveToDefaults(LoginKind::Account);
  ASSERT_TRUE(secrets.waitUntilStored(std::chrono::seconds(20)));
  EXPECT_FALSE(fileBytes().contains("-8")) << fileBytes().toStdString();
  // Finding the user name shows that the file was really read, so the missing secrets above are
  // not just empty bytes.
  EXPECT_TRUE(fileBytes().contains("carol"));
  model.setToken({});
  model.restoreFromDefaults();
  EXPECT_EQ(model.token(), "new-tok-8");
}

}  // namespace
}  // namespace account

#include "account/user_login_model.h"

#include <gtest/gtest.h>

#include <QFile>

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
  EXPECT_EQ(QFile(defaults.filePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());

  UserLoginModel::markSignedOut();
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

}  // namespace
}  // namespace account

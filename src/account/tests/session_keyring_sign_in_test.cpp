// The sign-in screen on a desktop with a keyring (a suite of the session keyring's: its own
// process). Each write to the keyring may ask the user to unlock it, so a sign-in writes only a
// password to remember, or removes only one remembered.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>

#include "account/login_tf_view.h"
#include "cloud_accounts.h"
#include "desktop_keyring.h"
#include "platform/dlog.h"
#include "platform/secret_store.h"
#include "platform/testing/wait.h"
#include "platform/ui/text_field.h"
#include "sign_in_window.h"

namespace account {
namespace {

using platform::testing::waitUntil;
constexpr auto kAnswer = std::chrono::seconds(20);

class SessionKeyringSignIn : public testing::SignInWindow {
 protected:
  static void SetUpTestSuite() { keyring = new platform::testing::DesktopKeyring; }

  void SetUp() override {
    ASSERT_TRUE(keyring->ready()) << keyring->log().toStdString();
    platform::setLogSink([this](const std::string& line) {
      if (line.find("secrets written to the keyring") != std::string::npos) ++writes;
    });
    SignInWindow::SetUp();
    if (!secrets().waitUntilLoaded(kAnswer) ||
        secrets().place() != platform::SecretStore::Place::Keyring)
      GTEST_SKIP()
          << "the session's store was made before the keyring; ctest runs this suite alone";
  }
  void TearDown() override {
    SignInWindow::TearDown();
    platform::setLogSink(nullptr);
  }

  static platform::SecretStore& secrets() { return UserLoginModel::secrets(); }
  // Signs in as the demo user with `password` and waits for the refusal.
  void signInRefused(const char* password) {
    messages.clear();
    login->userIDTF()->textField()->setText(devsim::CloudAccounts::kDemoUser);
    type(login->pwTF()->textField(), password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    ASSERT_TRUE(secrets().waitUntilStored(kAnswer));
  }
  int settledWrites() {
    EXPECT_TRUE(secrets().waitUntilStored(kAnswer));
    return writes;
  }

  static inline platform::testing::DesktopKeyring* keyring = nullptr;
  std::atomic<int> writes{0};
};

TEST_F(SessionKeyringSignIn, AWrongPasswordTouchesTheKeyringOnlyToForgetOneRemembered) {
  const QString key = QString(LoginViewController::kRememberedPasswordPrefix) + "demo";
  ASSERT_TRUE(secrets().string(key).isEmpty());
  ASSERT_FALSE(login->remButton()->isSelected());
  int before = settledWrites();
  signInRefused("wrong1");
  EXPECT_EQ(settledWrites(), before) << "nothing to store, nothing stored to remove";

  // Typed again (the refusal emptied the field), remembered, then unticked: that one removal
  // writes.
  type(login->pwTF()->textField(), "wrong1");
  QTest::mouseClick(login->remButton(), Qt::LeftButton);
  EXPECT_EQ(settledWrites(), before + 1);
  EXPECT_EQ(secrets().string(key), "wrong1");
  QTest::mouseClick(login->remButton(), Qt::LeftButton);
  EXPECT_EQ(settledWrites(), before + 2);
  EXPECT_TRUE(secrets().string(key).isEmpty());
  before = writes;
  signInRefused("wrong2");
  EXPECT_EQ(settledWrites(), before);
}

}  // namespace
}  // namespace account

/*
 * Drives the sign-in screen in a real window against a simulated cloud, checking what the fields
 * hold, which messages appear and which login kind is stored. The first tests use the screen on
 * its own: signing in, a silent cloud, the password filter and remembered passwords. Later ones
 * put a device list in the window with a SessionGate, which presents the sign-in screen over it
 * after a logout or an invalid-token notice. User defaults, configuration, login model and
 * notification center are shared by the whole process, so tests set, clear or restore what they
 * depend on.
 */
#include "account/login_view_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "account/external_browser.h"
#include "account/my_http_manneger.h"
#include "account/session_gate.h"
#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "platform/config.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "sign_in_window.h"

namespace account {
namespace {

using platform::testing::waitUntil;

using SignedInScreen = testing::DeviceListStandIn;

// The sign-in screen in a window, as the app shows it at start, against a simulated world.
class LoginScreen : public testing::SignInWindow {
 protected:
  // Remembered passwords are stored under "userSSID_" plus the user name, so the one for "demo" is
  // removed here. This and the shared browser come before the base class, so that the screen comes
  // up with both in place.
  void SetUp() override {
    platform::UserDefaults::standard().remove("userSSID_demo");
    ExternalBrowser::setShared(std::make_shared<DirectBrowser>());
    SignInWindow::SetUp();
  }

  ui::TextField* userField() { return login->userIDTF()->textField(); }
  ui::TextField* passwordField() { return login->pwTF()->textField(); }
};

TEST_F(LoginScreen, SignsInTheDemoUserWithMouseAndKeyboard) {
  type(userField(), devsim::CloudAccounts::kDemoUser);
  type(passwordField(), devsim::CloudAccounts::kDemoPassword);
  QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<SignedInScreen*>(nav->topViewController()); }));
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::Account);
  EXPECT_EQ(UserLoginModel::shareManager().username(), devsim::CloudAccounts::kDemoUser);
  EXPECT_TRUE(messages.empty());
}

// Leaving the name field brings that name's remembered password, but never over one typed.
TEST_F(LoginScreen, APasswordTypedBeforeTheNameStays) {
  type(passwordField(), devsim::CloudAccounts::kDemoPassword);
  type(userField(), devsim::CloudAccounts::kDemoUser);
  QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<SignedInScreen*>(nav->topViewController()); }));
  EXPECT_TRUE(messages.empty());
}

TEST_F(LoginScreen, WithTheCloudSilentTheSpinnerTurnsThenTheReasonShows) {
  // The configuration is shared by the process, so the values in force are kept and put back once
  // the message has come.
  const platform::ConfigValues inReach = platform::Config::get();
  platform::ConfigValues slow = inReach;
  slow.extra["http.totalTimeoutMs"] = "1500";
  platform::Config::set(slow);
  // The answer is held for 60 seconds while the client gives up after 1.5, so the timeout is what
  // ends the wait.
  world().cloud().setDelay("POST", "/v1/api/user/login", 60'000);
  type(userField(), devsim::CloudAccounts::kDemoUser);
  type(passwordField(), devsim::CloudAccounts::kDemoPassword);
  QTest::mouseClick(login->loginButton(), Qt::LeftButton);
  // Checked straight after the click without waiting: the spinner has to start in the click's own
  // handling.
  EXPECT_TRUE(login->indicatorView()->isAnimating());
  EXPECT_TRUE(login->indicatorView()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
  platform::Config::set(inReach);
  EXPECT_EQ(messages, std::vector<QString>{text("CloudErrorNoAnswer")});
  EXPECT_FALSE(login->indicatorView()->isAnimating());
  EXPECT_TRUE(signInShown());
  // A failed attempt must leave no login kind behind.
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
}

TEST_F(LoginScreen, PasswordFieldTakesOneWordCharacterAtATime) {
  // The cases are one running sequence on a single field. Each `after` builds on the text left by
  // the case before, so the order matters: "a", then "a7", then "a7中", which the refused edits
  // leave alone and the deletion takes back to "a7".
  struct Case {
    const char* name;
    std::function<void()> edit;
    QString after;
    bool refused;
  };
  const QString refusal = platform::Strings::get("RegisterViewLanguage20");
  const Case cases[] = {
      {"letter", [&] { QTest::keyClicks(passwordField(), "a"); }, "a", false},
      {"digit", [&] { QTest::keyClicks(passwordField(), "7"); }, "a7", false},
      {"chinese",
       [&] {
         // The character has no Qt key code, so the event carries it as text with key 0. It counts
         // as a word character like a letter or digit.
         QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("中"));
         QApplication::sendEvent(passwordField(), &key);
       },
       "a7中", false},
      {"hyphen", [&] { QTest::keyClicks(passwordField(), "-"); }, "a7中", true},
      {"blank", [&] { QTest::keyClicks(passwordField(), " "); }, "a7中", true},
      {"two pasted letters",
       [&] {
         // Each of the two letters would be accepted alone; they are refused because they arrive
         // in one change.
         QApplication::clipboard()->setText("bc");
         passwordField()->paste();
       },
       "a7中", true},
      {"deletion", [&] { QTest::keyClick(passwordField(), Qt::Key_Backspace); }, "a7", false},
  };
  QTest::mouseClick(passwordField(), Qt::LeftButton);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that a refusal has to show its message exactly once and an
    // accepted edit none.
    messages.clear();
    c.edit();
    EXPECT_EQ(passwordField()->text(), c.after);
    EXPECT_EQ(messages, c.refused ? std::vector<QString>{refusal} : std::vector<QString>{});
  }
  // The name field has no such filter: blanks and a hyphen go in.
  type(userField(), "any one-thing goes");
  EXPECT_EQ(userField()->text(), "any one-thing goes");
}

TEST_F(LoginScreen, RemembersPasswordsPerUserName) {
  auto& defaults = platform::UserDefaults::standard();
  type(userField(), "demo");
  // Switched on before there is a password, so nothing but leaving the password field can store
  // "pw1" below.
  QTest::mouseClick(login->remButton(), Qt::LeftButton);
  type(passwordField(), "pw1");
  QTest::mouseClick(userField(), Qt::LeftButton);  // leaving the password field stores it
  EXPECT_EQ(defaults.string("userSSID_demo"), "pw1");

  // Switching off deletes the stored password at once, and switching on again stores what the
  // field holds at that moment, without the field being left.
  QTest::mouseClick(login->remButton(), Qt::LeftButton);
  EXPECT_FALSE(defaults.contains("userSSID_demo"));
  QTest::mouseClick(login->remButton(), Qt::LeftButton);
  EXPECT_EQ(defaults.string("userSSID_demo"), "pw1");

  // Leaving the name field: a name with a remembered password fills it in, one without
  // empties the field and leaves the switch as it was.
  userField()->selectAll();
  // The old name is selected, so the typing replaces it. The lookup waits until the click on the
  // password field takes the focus away.
  QTest::keyClicks(userField(), "other");
  QTest::mouseClick(passwordField(), Qt::LeftButton);
  EXPECT_EQ(passwordField()->text(), "");
  EXPECT_TRUE(login->remButton()->isSelected());
  // Set by code, this does not delete the stored password as a click would. With the switch off,
  // only finding "pw1" can turn it on again.
  login->remButton()->setSelected(false);
  type(userField(), "");
  userField()->setText("demo");
  QTest::mouseClick(passwordField(), Qt::LeftButton);
  EXPECT_EQ(passwordField()->text(), "pw1");
  EXPECT_TRUE(login->remButton()->isSelected());

  // Coming back shows the last name and its password.
  login->flows().setPopUpState(2);
  // Both fields are emptied, so the texts expected below can only come from getLatestUserSSID.
  userField()->setText("");
  passwordField()->setText("");
  login->getLatestUserSSID();
  EXPECT_EQ(userField()->text(), "demo");
  EXPECT_EQ(passwordField()->text(), "pw1");
  // Stored in the user-defaults file, readable by its owner only.
  EXPECT_EQ(QFile(defaults.filePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
}

// The row ends at y + height = 358 + 42 = 400. With the keyboard's top at 350 it is covered by 50,
// and the lift of 55 leaves a gap of 5. At 420 the row is clear, and at 400 it just touches the
// keyboard; neither moves it, so the gap is added only when there is an overlap.
TEST(LoginScreenKeyboard, FocusedRowEndsAboveTheKeyboard) {
  EXPECT_EQ(LoginViewController::keyboardLift(QRect(20, 358, 335, 42), 350), 55);
  EXPECT_EQ(LoginViewController::keyboardLift(QRect(20, 358, 335, 42), 420), 0);
  EXPECT_EQ(LoginViewController::keyboardLift(QRect(20, 358, 335, 42), 400), 0);
}

TEST_F(LoginScreen, InvalidTokenRepliesBringOneSignInScreen) {
  // Signed in: the device list is in front.
  auto signedIn = std::make_shared<SignedInScreen>();
  auto devices = std::make_shared<ui::NavigationController>(signedIn);
  window->setRootViewController(devices);
  SessionGate gate(devices.get(), devices.get());
  UserLoginModel::shareManager().setToken("stale");
  // A login kind is stored first, so the SignedOut expected at the end must come from handling the
  // invalid token.
  platform::UserDefaults::standard().setInteger(kIsLoginTypeKey, 1);
  world().accounts().setRejectTokens(true);

  std::atomic<int> replies{0};
  // Two requests go out with the same rejected token, so two invalid-token notices arrive although
  // just one sign-in screen may come of them.
  for (int i = 0; i < 2; ++i) {
    MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
        api("/user"), UserLoginModel::shareManager().token(),
        [&](const auto&, const auto&, const auto&) { ++replies; });
  }
  ASSERT_TRUE(waitUntil([&] { return replies == 2 && devices->presentedViewController(); }));
  // Both replies' notices, posted as their blocks return, have been handled.
  ASSERT_TRUE(testing::clientSettled());
  auto* presented = dynamic_cast<ui::NavigationController*>(devices->presentedViewController());
  ASSERT_TRUE(presented);
  auto* signIn = dynamic_cast<LoginViewController*>(presented->topViewController());
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->popUpState(), 1u);
  // A second sign-in screen would stand on top of the first, so nothing may be presented from
  // here.
  EXPECT_EQ(presented->presentedViewController(), nullptr);
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  EXPECT_EQ(messages, std::vector<QString>{platform::Strings::get("LoginViewLanguage9")});
}

TEST_F(LoginScreen, AfterALogoutEveryRowOfTheSignInLiesInsideTheWindowUncovered) {
  auto signedIn = std::make_shared<SignedInScreen>();
  auto devices = std::make_shared<ui::NavigationController>(signedIn);
  window->setRootViewController(devices);
  SessionGate gate(devices.get(), devices.get());
  gate.userLogout();
  auto* presented = dynamic_cast<ui::NavigationController*>(devices->presentedViewController());
  ASSERT_TRUE(presented);
  auto* signIn = dynamic_cast<LoginViewController*>(presented->topViewController());
  ASSERT_TRUE(signIn);
  // Rows are measured only once the presented screen fills the window, since positions taken
  // earlier would be those of an unfinished presentation.
  ASSERT_TRUE(waitUntil([&] { return presented->geometry() == window->rect(); }));
  constexpr int kRegisterTag = 30, kForgetTag = 31;
  const std::vector<QWidget*> rows = {signIn->userIDTF(), signIn->loginButton(),
                                      signIn->viewWithTag(kRegisterTag),
                                      signIn->viewWithTag(kForgetTag), signIn->otherLoginView()};
  for (QWidget* row : rows) {
    ASSERT_TRUE(row);
    SCOPED_TRACE(row->metaObject()->className());
    // The row's rectangle in window coordinates, as its own position is relative to its parent.
    const QRect inWindow(row->mapTo(window.get(), QPoint()), row->size());
    EXPECT_TRUE(window->rect().contains(inWindow)) << inWindow.y() << "+" << inWindow.height();
    // childAt gives the topmost widget at the row's centre. It has to be the row or something
    // inside it; anything else lies over the row.
    QWidget* top = window->childAt(inWindow.center());
    EXPECT_TRUE(top == row || row->isAncestorOf(top)) << "covered";
  }
}

TEST_F(LoginScreen, InvalidTokenIsIgnoredWhileTheSignInScreenIsInFront) {
  SessionGate gate(nav.get(), nav.get());
  platform::NotificationCenter::defaultCenter().post("InvalidtokenLogout");
  // Lets queued work run first, so a screen presented late would still be caught below.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace account

namespace account {
namespace {

TEST_F(LoginScreen, SigningInAgainAfterAnInvalidTokenClosesThePresentedScreen) {
  auto signedIn = std::make_shared<SignedInScreen>();
  auto devices = std::make_shared<ui::NavigationController>(signedIn);
  window->setRootViewController(devices);
  SessionGate gate(devices.get(), devices.get());
  int reLogins = 0;
  // The test object is the observer's key, and the block counts into a local variable. The
  // observer therefore has to be removed before the test ends.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, "userReLoginSuccess", [&](const platform::Notification&) { ++reLogins; });
  platform::NotificationCenter::defaultCenter().post("InvalidtokenLogout");
  // Read without a wait: the gate handles the notice and presents the screen before post returns.
  auto* presented = dynamic_cast<ui::NavigationController*>(devices->presentedViewController());
  ASSERT_TRUE(presented);
  auto* again = dynamic_cast<LoginViewController*>(presented->topViewController());
  ASSERT_TRUE(again);
  again->userIDTF()->textField()->setText(devsim::CloudAccounts::kDemoUser);
  // Set by code, not typed, so the rule of one character per change does not come into it.
  again->pwTF()->textField()->setText(devsim::CloudAccounts::kDemoPassword);
  QTest::mouseClick(again->loginButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !devices->presentedViewController(); }));
  EXPECT_EQ(reLogins, 1);
  // The very same device list must be in front again, uncovered by the dismissal and not replaced
  // by a new one.
  EXPECT_EQ(devices->topViewController(), signedIn.get());
  EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::Account);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace
}  // namespace account

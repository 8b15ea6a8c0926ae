// The account screens with the keyboard alone, from the sign-in screen as the app starts: Tab
// and Shift+Tab between the controls, typing, Enter on a field or a button, Escape on a tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "account/forget_view_controller.h"
#include "account/protocol_view.h"
#include "account/register_view_controller.h"
#include "cloud_accounts.h"
#include "cloud_registration.h"
#include "platform/testing/keyboard.h"
#include "sign_in_window.h"

namespace account {
namespace {

using platform::testing::waitUntil;

// Walks the account screens through the window's keyboard focus. Input goes to whatever holds the
// focus, so a broken tab order fails the test instead of being bypassed by addressing a widget
// directly.
class KeyboardRoads : public testing::SignInWindow {
 protected:
  // The remembered password goes before the base class brings up the sign-in screen. A leftover
  // one could be filled in when the name field is left and mix with what the test types.
  void SetUp() override {
    platform::UserDefaults::standard().remove("userSSID_demo");
    SignInWindow::SetUp();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    platform::testing::Keyboard(window.get()).press(key, modifiers);
  }
  bool tabTo(QWidget* target) const {
    return platform::testing::Keyboard(window.get()).tabTo(target);
  }
  // Types into the field that has the focus, not into one the caller names. The ASSERT leaves only
  // this helper, so the calling test carries on after a failure here.
  void typed(const QString& text) {
    auto* field = qobject_cast<ui::TextField*>(QApplication::focusWidget());
    ASSERT_TRUE(field) << "typing with no field in focus";
    QTest::keyClicks(field, text);
  }
  // Null when the focus is on something other than a text field, such as a button, so a comparison
  // with an expected field then fails.
  ui::TextField* focusedField() const {
    return qobject_cast<ui::TextField*>(QApplication::focusWidget());
  }
  // Gives the front screen only once it is of the wanted type and has finished appearing,
  // otherwise null. That makes it fit for polling in waitUntil: keys pressed during a transition
  // could miss the new screen.
  template <class Screen>
  Screen* shown() {
    auto* screen = dynamic_cast<Screen*>(nav->topViewController());
    return screen && screen->appearance() == ui::ViewController::Appearance::Appeared ? screen
                                                                                      : nullptr;
  }
  // A tip that comes up is read and closed with Escape.
  QString tipClosedWithEscape(TipsAlertView* (*tipOf)(ui::ViewController*)) {
    TipsAlertView* tip = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      // Asked again on each poll, since the front screen may change and its tip may be created
      // while waiting. A tip counts only once the window has it as an overlay.
      tip = tipOf(nav->topViewController());
      return tip && window->hasOverlay(tip);
    }));
    // The EXPECT above does not stop the helper, so a tip that never came has to be caught before
    // it is used.
    if (!tip) return {};
    const QString shown = tip->tipsLabel()->text();
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !window->hasOverlay(tip); }));
    return shown;
  }
  // Waits until the simulated cloud has a code for the account and returns it. `forReset`
  // separates codes for a password reset from those for registration. No code yet reads as an
  // empty string, which keeps the wait going; after a timeout the empty string is returned with
  // the failure recorded.
  std::string code(const std::string& account, bool forReset) {
    std::string sent;
    EXPECT_TRUE(waitUntil([&] {
      sent = world().registration().lastCode(account, forReset).value_or("");
      return !sent.empty();
    }));
    return sent;
  }
};

TEST_F(KeyboardRoads, SignInTabsBackAndForthWithoutLosingTheTextAndEnterSignsIn) {
  ASSERT_TRUE(tabTo(login->userIDTF()->textField()));
  typed(devsim::CloudAccounts::kDemoUser);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedField(), login->pwTF()->textField());
  typed(devsim::CloudAccounts::kDemoPassword);
  // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusedField(), login->userIDTF()->textField());
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedField(), login->pwTF()->textField());
  EXPECT_EQ(login->pwTF()->textField()->text(), devsim::CloudAccounts::kDemoPassword)
      << "leaving the name with the same name kept the password";
  // Past the fields the keys reach the remember switch and the sign-in button.
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), login->remButton());
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), login->loginButton());
  // Two steps back, from the sign-in button over the remember switch to the password field, so
  // that Enter is pressed in a field and not on the button.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown<testing::DeviceListStandIn>(); }));
  EXPECT_EQ(UserLoginModel::shareManager().username(), devsim::CloudAccounts::kDemoUser);
  EXPECT_TRUE(messages.empty());
}

TEST_F(KeyboardRoads, RegistrationFromTheSignInScreenAndBackWithTheNewAccount) {
  const std::string account = "keys@porchlight.test";
  ASSERT_TRUE(tabTo(login->viewWithTag(30)));  // the register button
  press(Qt::Key_Return);
  RegisterViewController* screen = nullptr;
  // The assignment inside the condition keeps the screen found by the last poll for the rest of
  // the test.
  ASSERT_TRUE(waitUntil([&] { return (screen = shown<RegisterViewController>()); }));
  auto field = [&](RegisterViewController::RowTag row) { return screen->row(row)->textField(); };
  ASSERT_TRUE(tabTo(field(RegisterViewController::kAccountRow)));
  typed(QString::fromStdString(account));
  // The rows in the order they stand, then the code button beside the last.
  for (auto row : {RegisterViewController::kPasswordRow, RegisterViewController::kConfirmRow}) {
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedField(), field(row));
    typed("keys_pass_1");
  }
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedField(), field(RegisterViewController::kCodeRow));
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), screen->capthcaButton());
  press(Qt::Key_Space);
  // The form is covered while the code is asked for; the countdown says it was sent.
  ASSERT_TRUE(waitUntil(
      [&] { return screen->capthcaButton()->testAttribute(Qt::WA_TransparentForMouseEvents); }));
  // Back from the code button to the code row beside it, where the code is typed.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  typed(QString::fromStdString(code(account, false)));
  ASSERT_TRUE(tabTo(screen->protocolView()->selectedButton()));
  press(Qt::Key_Space);
  // Checked before tabbing there, because Qt's tab order passes over disabled widgets and the
  // button could not be reached.
  ASSERT_TRUE(screen->registerButton()->isEnabled());
  ASSERT_TRUE(tabTo(screen->registerButton()));
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return signInShown(); }));
  // The sign-in screen takes over both the name and the password just registered, so the user need
  // not type them again.
  EXPECT_EQ(login->userIDTF()->textField()->text(), QString::fromStdString(account));
  EXPECT_EQ(login->pwTF()->textField()->text(), "keys_pass_1");
}

TEST_F(KeyboardRoads, ForgottenPasswordStepByStepThenEscapeClosesItsTips) {
  const std::string account = "demo@porchlight.test";
  ASSERT_TRUE(tabTo(login->viewWithTag(31)));  // the forgotten-password button
  press(Qt::Key_Return);
  ForgetViewController* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (screen = shown<ForgetViewController>()); }));
  // Captures nothing, because tipClosedWithEscape takes a plain function pointer and only a lambda
  // without captures converts to one. Any other screen in front gives null, which the wait treats
  // as no tip yet.
  auto tipOf = [](ui::ViewController* top) {
    auto* forget = dynamic_cast<ForgetViewController*>(top);
    return forget ? forget->tipsAlertView() : nullptr;
  };
  ASSERT_TRUE(tabTo(screen->tfView()->textField()));
  typed(QString::fromStdString(account));
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), screen->doneButton());
  press(Qt::Key_Return);
  EXPECT_EQ(tipClosedWithEscape(tipOf), text("RegisterViewLanguage34"));
  ASSERT_EQ(screen->step(), ForgetWizard::Code);
  const QString sent = QString::fromStdString(code(account, true));
  // One entry for each remaining step: the code at step 1, the new password at 2 and its
  // repetition at 3. The same row serves them all, so every round tabs back to it from the button.
  for (const QString& entry : {sent, QString("fresh_keys_9"), QString("fresh_keys_9")}) {
    const int64_t before = screen->step();
    ASSERT_TRUE(tabTo(screen->tfView()->textField()));
    typed(entry);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen->doneButton());
    press(Qt::Key_Return);
    // The last entry has no next step to wait for; its click ends in the tip read below.
    if (before < ForgetWizard::ConfirmPassword) {
      ASSERT_TRUE(waitUntil([&] { return screen->step() == before + 1; }));
    }
  }
  EXPECT_EQ(tipClosedWithEscape(tipOf), text("ForgetViewLanguage16"));
  ASSERT_TRUE(waitUntil([&] { return signInShown(); }));
  // Looks into the simulated cloud itself, so the new password must have arrived there and not
  // just been reported as changed.
  EXPECT_TRUE(world().accounts().userNamed("demo")->password == "fresh_keys_9");
}

}  // namespace
}  // namespace account

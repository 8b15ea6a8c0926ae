// The forgotten-password screen driven through its widgets against the simulated cloud.
#include "account/forget_view_controller.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QTest>
#include <functional>

#include "cloud_registration.h"
#include "sign_in_window.h"

namespace account {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// Helpers that drive the screen by taps and keys, and wait for its state to change instead of
// sleeping. The forms differ in what they wait for: next() for a step, replied() for one
// particular request.
class ForgetScreen : public testing::SignInWindow {
 protected:
  ui::TextField* row(ForgetViewController& screen) { return screen.tfView()->textField(); }
  // Taps the shown tip away and waits until it has faded; returns its text.
  QString dismissTip(ForgetViewController& screen) {
    // With no tip on the window this returns an empty string, so a test can use the same call to
    // show that nothing was displayed.
    TipsAlertView* tip = screen.tipsAlertView();
    if (!tip || !window->hasOverlay(tip)) return {};
    // Read before the tap, which starts the tip's removal.
    const QString shown = tip->tipsLabel()->text();
    tap(tip);
    EXPECT_TRUE(waitUntil([&] { return !window->hasOverlay(tip); }));
    return shown;
  }
  // Taps the button and waits until the screen is in `step` with no request out.
  void next(ForgetViewController& screen, int64_t step) {
    tap(screen.doneButton());
    // Both conditions are needed: the step alone could match while a request is still out, and an
    // idle indicator alone says nothing about where the screen is.
    EXPECT_TRUE(waitUntil([&] {
      return screen.step() == step && !screen.indicatorView()->isAnimating();
    })) << "step "
        << screen.step();
  }
  // Taps the button and waits for the reply to a request to `method` `path`; returns the tip the
  // reply showed (empty for none), read before anything slower than the reply itself: the tip
  // goes by itself after 1.5 s. The tip is gone on return.
  QString replied(ForgetViewController& screen, const std::string& method,
                  const std::string& path) {
    // Counted before the tap, so the wait looks for exactly one more request than before. A tap
    // that sent two would fail here.
    const size_t before = requestsTo(method, path);
    tap(screen.doneButton());
    EXPECT_TRUE(waitUntil([&] {
      return requestsTo(method, path) == before + 1 && !screen.indicatorView()->isAnimating();
    }));
    const QString shown = dismissTip(screen);
    // The tip has been read by now, so this slower wait costs nothing. It lets the handling of
    // this reply finish before the test changes the cloud's answers or counts again.
    EXPECT_TRUE(testing::clientSettled());
    return shown;
  }
  // A step shows the text it kept when it is entered again. Selecting it all makes the typed text
  // replace it.
  void retype(ForgetViewController& screen, const QString& text) {
    tap(row(screen));
    row(screen)->selectAll();
    QTest::keyClicks(row(screen), text);
  }
  size_t requestsTo(const std::string& method, const std::string& path) {
    size_t n = 0;
    for (const auto& r : world().cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }
};

// Walks the whole wizard for an email and a phone account. A wrong code is noticed only when the
// new password is submitted. The screen then returns to the code step with the earlier entries
// kept, and just the code has to be corrected.
TEST_F(ForgetScreen, WrongCodeThenRightCodeThenSignInWithTheNewPassword) {
  for (const char* account : {"demo@porchlight.test", "13800000000"}) {
    SCOPED_TRACE(account);
    auto screen = open<ForgetViewController>(31);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tfView()->tfNameLabel()->text(), text("ForgetViewLanguage2") + ":");
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    type(row(*screen), account);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    next(*screen, ForgetWizard::Code);
    EXPECT_EQ(dismissTip(*screen), text("RegisterViewLanguage34"));
    EXPECT_TRUE(screen->tipsLabel()->isVisible());
    EXPECT_EQ(row(*screen)->placeholderText(), text("ForgetViewLanguage8"));
    // The code is taken from the simulated cloud, as no message is delivered. If none was sent the
    // string is empty and the size check stops the test.
    const QString right =
        QString::fromStdString(world().registration().lastCode(account, true).value_or(""));
    ASSERT_EQ(right.size(), 6);

    // Guarantees a different code of the same length: for 482913 it is 111111, and for 111111 it
    // is 222222.
    const QString wrong = right == "111111" ? "222222" : "111111";
    type(row(*screen), wrong);
    // Six digits are enough to leave the code step, so even a wrong code moves on.
    next(*screen, ForgetWizard::NewPassword);
    EXPECT_FALSE(screen->tipsLabel()->isVisible());
    // The new password is masked in both its steps; the account and the code are not.
    EXPECT_TRUE(row(*screen)->isSecureTextEntry());
    type(row(*screen), "fresh_pass9");
    next(*screen, ForgetWizard::ConfirmPassword);
    EXPECT_TRUE(row(*screen)->isSecureTextEntry());
    type(row(*screen), "fresh_pass9");
    // This tap submits the reset. The cloud turns the wrong code down, which leads back to the
    // code step and not to the passwords.
    next(*screen, ForgetWizard::Code);
    // The code step comes back with the code that was sent once the tip has gone.
    EXPECT_EQ(dismissTip(*screen), text("ForgetViewLanguage15"));
    EXPECT_FALSE(row(*screen)->isSecureTextEntry());
    EXPECT_EQ(row(*screen)->text(), wrong);
    EXPECT_EQ(screen->tfView()->tfNameLabel()->text(), text("ForgetViewLanguage7") + ":");

    retype(*screen, right);
    next(*screen, ForgetWizard::NewPassword);
    // Both password steps still hold their text, so they are passed here without typing.
    EXPECT_EQ(row(*screen)->text(), "fresh_pass9");
    next(*screen, ForgetWizard::ConfirmPassword);
    EXPECT_EQ(row(*screen)->text(), "fresh_pass9");
    tap(screen->doneButton());
    ASSERT_TRUE(waitUntil(
        [&] { return screen->tipsAlertView() && window->hasOverlay(screen->tipsAlertView()); }));
    EXPECT_EQ(dismissTip(*screen), text("ForgetViewLanguage16"));
    ASSERT_TRUE(waitUntil([&] { return signInShown(); }));

    // The sign-in fields are cleared first so that the typed name and password stand alone in
    // them.
    login->userIDTF()->textField()->setText("");
    login->pwTF()->textField()->setText("");
    type(login->userIDTF()->textField(), account);
    type(login->pwTF()->textField(), "fresh_pass9");
    tap(login->loginButton());
    // Reaching the device list shows that the cloud really took the new password, beyond the
    // success tip.
    ASSERT_TRUE(waitUntil(
        [&] { return dynamic_cast<testing::DeviceListStandIn*>(nav->topViewController()); }));
    // Back to the root, so that the next account in the loop does not start on top of the device
    // list.
    nav->popToRootViewController(false);
  }
}

TEST_F(ForgetScreen, ButtonCannotSkipTheCodeAndUnequalPasswordsGoBack) {
  // The delay holds the reply back for 400 ms, long enough to look at the screen and tap again
  // while the request is out.
  world().cloud().setDelay("PUT", "/v1/api/phone/retrieve", 400);
  auto screen = open<ForgetViewController>(31);
  ASSERT_TRUE(screen);
  type(row(*screen), "13800000000");
  tap(screen->doneButton());
  EXPECT_FALSE(screen->doneButton()->isEnabled()) << "off while the request is out";
  EXPECT_TRUE(screen->indicatorView()->isAnimating());
  tap(screen->doneButton());
  ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
  // A second request would have left with the second tap, 400 ms before this reply.
  ASSERT_TRUE(testing::clientSettled());
  EXPECT_EQ(screen->step(), ForgetWizard::Code);
  EXPECT_EQ(requestsTo("PUT", "/v1/api/phone/retrieve"), 1u);
  dismissTip(*screen);

  // Not the code that was sent, necessarily, but six digits are all this step asks for before
  // moving on.
  type(row(*screen), "123456");
  next(*screen, ForgetWizard::NewPassword);
  type(row(*screen), "first_pass1");
  next(*screen, ForgetWizard::ConfirmPassword);
  type(row(*screen), "other_pass1");
  // The two passwords are compared on the device. When they differ, a tip appears and the screen
  // goes back one step, without a request.
  tap(screen->doneButton());
  ASSERT_TRUE(waitUntil([&] { return window->hasOverlay(screen->tipsAlertView()); }));
  EXPECT_EQ(dismissTip(*screen), text("ForgetViewLanguage14"));
  EXPECT_EQ(screen->step(), ForgetWizard::NewPassword);
  EXPECT_EQ(row(*screen)->text(), "first_pass1");
  // The confirmation that did not match is kept as well, so the user can correct either of the
  // two.
  next(*screen, ForgetWizard::ConfirmPassword);
  EXPECT_EQ(row(*screen)->text(), "other_pass1");
  // The code was requested with PUT on this path, which is why the method is part of the count.
  EXPECT_EQ(requestsTo("POST", "/v1/api/phone/retrieve"), 0u) << "nothing sent";
}

// Each edit is judged by the text it would leave, be it typing, pasting, deleting or replacing a
// selection. The table checks the row, the stored value, the button and the message after every
// edit.
TEST_F(ForgetScreen, KeystrokesAreJudgedByTheTextTheyLeave) {
  struct Case {
    const char* name;
    int64_t step;
    std::function<void(ui::TextField*)> edit;
    const char* after;
    bool enabled;
    bool refused;
  };
  // These builders return an edit to run later on the field, so that a row of the table can
  // combine them, such as a selection followed by a paste.
  auto keys = [](const char* text) { return [=](ui::TextField* f) { QTest::keyClicks(f, text); }; };
  auto paste = [](const char* text) {
    return [=](ui::TextField* f) {
      QApplication::clipboard()->setText(text);
      f->paste();
    };
  };
  auto select = [](int start, int length, std::function<void(ui::TextField*)> then) {
    return [=](ui::TextField* f) {
      f->setSelection(start, length);
      then(f);
    };
  };
  auto backspace = [](ui::TextField* f) { QTest::keyClick(f, Qt::Key_Backspace); };
  // The rows form a chain: each starts from the text the one before it left. "12345" grows to six
  // digits (button on) and seven (off), then loses its last three to become "1234". Passwords
  // enable the button from 8 to 16 characters. A refused edit leaves text and button as they were.
  // Inserting or moving a row changes the expected texts after it.
  const Case cases[] = {
      {"pasted address", 0, paste("a+b@porch.test"), "a+b@porch.test", true, false},
      {"selection deleted", 0, select(3, 11, backspace), "a+b", false, false},
      {"selection replaced by a paste", 0, select(0, 3, paste("13800000000")), "13800000000", true,
       false},
      {"five digits", 1, keys("12345"), "12345", false, false},
      {"sixth digit", 1, keys("6"), "123456", true, false},
      {"seventh digit", 1, keys("7"), "1234567", false, false},
      {"two deleted", 1, select(4, 3, backspace), "1234", false, false},
      {"pasted code", 1, select(0, 4, paste("654321")), "654321", true, false},
      {"seven letters", 2, keys("passwor"), "passwor", false, false},
      {"eighth letter", 2, keys("d"), "password", true, false},
      {"pasted word refused", 2, paste("abc"), "password", true, true},
      {"space refused", 2, keys(" "), "password", true, true},
      {"selection replaced by a letter", 2, select(0, 2, keys("P")), "Pssword", false, false},
      {"selection deleted to seven", 2, select(6, 1, backspace), "Psswor", false, false},
      {"two letters back", 2, keys("d1"), "Pssword1", true, false},
      {"hash refused", 3, keys("#"), "", false, true},
      {"sixteen", 3, keys("abcdefghijklmnop"), "abcdefghijklmnop", true, false},
      {"seventeen", 3, keys("q"), "abcdefghijklmnopq", false, false},
      {"one deleted", 3, backspace, "abcdefghijklmnop", true, false},
  };
  auto screen = open<ForgetViewController>(31);
  ASSERT_TRUE(screen);
  tap(row(*screen));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves on when the table reaches a later step. The last row of a step must therefore leave
    // the button enabled, as "654321" does for the code, and steps must rise one at a time.
    if (screen->step() < c.step) {
      next(*screen, c.step);
      dismissTip(*screen);
      tap(row(*screen));
    }
    // Cleared for each row, so that a message from an earlier refusal or from the step change is
    // not counted for this edit.
    messages.clear();
    c.edit(row(*screen));
    EXPECT_EQ(row(*screen)->text(), c.after);
    // The wizard holds the same text as the row even when it is too short or too long to continue.
    // Only the button reflects whether it can be used.
    EXPECT_EQ(screen->wizard().value(c.step), c.after);
    EXPECT_EQ(screen->doneButton()->isEnabled(), c.enabled);
    EXPECT_EQ(messages, c.refused ? std::vector<QString>{text("RegisterViewLanguage20")}
                                  : std::vector<QString>{});
  }
}

// Runs through the replies that must not move the wizard, first for the code request and then for
// the reset. After each one the step is unchanged and the button is on again, so the user can
// simply retry.
TEST_F(ForgetScreen, RefusalsAndUnreadRepliesKeepTheStep) {
  auto screen = open<ForgetViewController>(31);
  ASSERT_TRUE(screen);
  type(row(*screen), "demo@porchlight.test");

  // The code request refused: the cloud's own word, in the account step.
  const std::string code = "/v1/api/user/passwordcode/email";
  // The cloud's settings name the route without the "/v1/api" prefix, while the requests it
  // records carry the full path.
  world().registration().setWord("PUT /user/passwordcode/email", "send error");
  EXPECT_EQ(replied(*screen, "PUT", code), "send error");
  EXPECT_EQ(screen->step(), ForgetWizard::Account);
  EXPECT_TRUE(screen->doneButton()->isEnabled());
  world().registration().setWord("PUT /user/passwordcode/email", "");

  // A page that is not JSON is not read: nothing shown, the same step, the indicator stopped.
  world().registration().setPage("PUT /user/passwordcode/email", "<html>busy</html>");
  EXPECT_EQ(replied(*screen, "PUT", code), "");
  EXPECT_EQ(screen->step(), ForgetWizard::Account);
  EXPECT_TRUE(screen->doneButton()->isEnabled());
  world().registration().setPage("PUT /user/passwordcode/email", "");

  next(*screen, ForgetWizard::Code);
  dismissTip(*screen);
  // Fills the code step and the first password step. The target is worked out from the step before
  // the tap, so each round moves exactly one further.
  for (const char* text : {"123456", "fresh_pass9"}) {
    type(row(*screen), text);
    next(*screen, screen->step() + 1);
  }
  // Equal to the password typed in the step before, so the comparison on the device passes and the
  // reset really goes out.
  type(row(*screen), "fresh_pass9");
  // An unread page, then a word other than "code error": nothing shown, still the last step.
  const std::string reset = "/v1/api/user/email/reset/password";
  world().registration().setPage("PUT /user/email/reset/password", "<html>busy</html>");
  EXPECT_EQ(replied(*screen, "PUT", reset), "");
  world().registration().setPage("PUT /user/email/reset/password", "");
  world().registration().setWord("PUT /user/email/reset/password", "user not found");
  EXPECT_EQ(replied(*screen, "PUT", reset), "");
  EXPECT_EQ(screen->step(), ForgetWizard::ConfirmPassword);
  EXPECT_EQ(row(*screen)->text(), "fresh_pass9");
  EXPECT_TRUE(screen->doneButton()->isEnabled());
  // The screen is still on top: neither reply was taken for a success that leads back to sign-in.
  EXPECT_EQ(nav->topViewController(), screen.get());
}

// The button is already off while the text is being typed, and the red colour is checked once
// editing has ended.
TEST_F(ForgetScreen, UnusableAccountTurnsRedAndSendsNothing) {
  auto screen = open<ForgetViewController>(31);
  ASSERT_TRUE(screen);
  type(row(*screen), "+86 138");
  EXPECT_FALSE(screen->doneButton()->isEnabled());
  tap(screen.get());  // beside the row: editing ends
  EXPECT_FALSE(row(*screen)->hasFocus());
  EXPECT_EQ(row(*screen)->palette().color(QPalette::Text), QColor(Qt::red));
  tap(screen->doneButton());
  // There is no event to wait for when nothing should happen, so the test waits a fixed time
  // before it counts the requests.
  quietFor(100);  // a request would reach the cloud over loopback well within this
  EXPECT_EQ(world().cloud().requests().size(), 0u);
}

}  // namespace
}  // namespace account

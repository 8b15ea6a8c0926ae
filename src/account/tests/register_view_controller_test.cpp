// The registration screen driven through its widgets against the simulated cloud.
#include "account/register_view_controller.h"

#include <gtest/gtest.h>

#include <QTest>

#include "account/message_code.h"
#include "cloud_registration.h"
#include "platform/ui/navigation_bar.h"
#include "register_refusals.h"
#include "sign_in_window.h"

namespace account {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;
using Row = RegisterViewController::RowTag;

// A countdown that moves only when the test says a second has passed. Like the app's, its
// first tick comes at once.
class ManualCountdown : public CodeCountdown {
 public:
  // Ticks once before returning: a start with 60 reports 59 straight away, and the test supplies
  // each later second.
  void start(int count, GCDTimer::Tick tick, const void*) override {
    ++starts;
    left_ = count;
    tick_ = std::move(tick);
    second();
  }
  // Drops the tick without a last call, so the screen has to restore its button itself.
  void cancel(const void*) override {
    tick_ = nullptr;
    ++cancels;
  }
  void second() {
    if (!tick_) return;
    // Runs a copy, because the tick may call cancel() or start(), which would replace the stored
    // function while it is being executed.
    const auto tick = tick_;
    // Cleared before the final call, so running() is already false when the tick reports 0, and a
    // start made from within that tick is not wiped out.
    if (--left_ <= 0) tick_ = nullptr;
    tick(left_);
  }
  bool running() const { return bool(tick_); }
  int starts = 0;
  int cancels = 0;

 private:
  int left_ = 0;
  GCDTimer::Tick tick_;
};

class RegisterScreen : public testing::SignInWindow {
 protected:
  std::shared_ptr<RegisterViewController> openRegister() {
    auto screen = open<RegisterViewController>(30);
    // The countdown is replaced before the test can tap anything. If opening failed, the null
    // pointer goes back to the caller, which asserts on it.
    if (screen) screen->setCountdown(clock);
    return screen;
  }
  ui::TextField* field(RegisterViewController& screen, Row row) {
    return screen.row(row)->textField();
  }
  size_t codesSentTo(const std::string& account) {
    size_t n = 0;
    for (const auto& sent : world().registration().sentCodes()) n += sent.account == account;
    return n;
  }
  bool takesTouches(QWidget* widget) {
    // During a countdown the code button stays enabled and only stops taking touches, so
    // isEnabled() would not reveal the block.
    return !widget->testAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Taps `button` and waits for the short message it leads to.
  QString messageAfterTapping(QWidget* button) {
    // Old messages are cleared before the tap, so one left from an earlier step cannot satisfy the
    // wait.
    messages.clear();
    tap(button);
    EXPECT_TRUE(waitUntil([&] { return !messages.empty(); }));
    // With no message in time the result is an empty text, and the caller's comparison fails as
    // well.
    return messages.empty() ? QString() : messages.back();
  }

  // Shared with the screen: the test keeps its own pointer to move the seconds and to read the
  // counters.
  std::shared_ptr<ManualCountdown> clock = std::make_shared<ManualCountdown>();
};

// Takes a phone number and then an e-mail address through the whole path: request a code, wait out
// the countdown, fill in the form, register, and sign in with what the form handed back.
TEST_F(RegisterScreen, PhoneAndEmailAccountsRegisterThenSignIn) {
  // "+" is a legal e-mail character that a query reads as a blank unless it is escaped.
  for (const char* account : {"13912345678", "first+porch@porchlight.test"}) {
    SCOPED_TRACE(account);
    // A new clock for each account, so the count of starts begins at 0 and the previous screen
    // cannot move this one's button.
    clock = std::make_shared<ManualCountdown>();
    auto screen = openRegister();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(nav->navigationBar()->isVisible());
    EXPECT_FALSE(screen->capthcaButton()->isEnabled());
    EXPECT_FALSE(screen->registerButton()->isEnabled());

    type(field(*screen, Row::kAccountRow), account);
    EXPECT_TRUE(screen->capthcaButton()->isEnabled());
    EXPECT_EQ(messageAfterTapping(screen->capthcaButton()), text("RegisterViewLanguage34"));
    ASSERT_EQ(codesSentTo(account), 1u);

    // The countdown: 59s at once, and no new code until it reaches 0.
    EXPECT_EQ(screen->capthcaButton()->currentTitle(), "59s");
    EXPECT_FALSE(takesTouches(screen->capthcaButton()));
    EXPECT_TRUE(screen->capthcaButton()->isEnabled());
    // 58 more seconds take the title from 59s to 1s, the last value at which the button must still
    // refuse taps.
    for (int i = 0; i < 58; ++i) clock->second();
    EXPECT_EQ(screen->capthcaButton()->currentTitle(), "1s");
    tap(screen->capthcaButton());
    quietFor(200);  // a code request would reach the cloud over loopback well within this
    EXPECT_EQ(codesSentTo(account), 1u);
    // This second reaches 0: the title returns, touches are taken again, and the next tap must
    // send a second code.
    clock->second();
    EXPECT_EQ(screen->capthcaButton()->currentTitle(), text("RegisterViewLanguage29"));
    EXPECT_TRUE(takesTouches(screen->capthcaButton()));
    EXPECT_EQ(messageAfterTapping(screen->capthcaButton()), text("RegisterViewLanguage34"));
    EXPECT_EQ(codesSentTo(account), 2u);
    EXPECT_EQ(clock->starts, 2);

    type(field(*screen, Row::kPasswordRow), "new_pass_1");
    type(field(*screen, Row::kConfirmRow), "new_pass_1");
    // Entering a password row again keeps its text as it is.
    tap(field(*screen, Row::kPasswordRow));
    EXPECT_EQ(field(*screen, Row::kPasswordRow)->text(), "new_pass_1");
    const std::string code = world().registration().lastCode(account, false).value_or("");
    type(field(*screen, Row::kCodeRow), QString::fromStdString(code));
    // Accepting the terms is the last thing the form needs before the register button is enabled.
    tap(screen->protocolView()->selectedButton());
    ASSERT_TRUE(screen->registerButton()->isEnabled());
    tap(screen->registerButton());

    // The sign-in screen comes back with the new account and password in its fields.
    ASSERT_TRUE(waitUntil([&] { return signInShown(); }));
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(login->userIDTF()->textField()->text(), account);
    EXPECT_EQ(login->pwTF()->textField()->text(), "new_pass_1");
    // Signs in with the fields as they were filled, without typing, so success shows that the
    // cloud holds this very account and password.
    tap(login->loginButton());
    ASSERT_TRUE(waitUntil(
        [&] { return dynamic_cast<testing::DeviceListStandIn*>(nav->topViewController()); }));
    EXPECT_EQ(UserLoginModel::shareManager().username(), account);
    // Returns to the sign-in screen, from where the next account opens its own registration.
    nav->popToRootViewController(false);
  }
  // A copy of the whole record, so the iterator found below stays valid.
  const auto requests = world().cloud().requests();
  const auto emailCode = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.path == "/v1/api/email/register";
  });
  ASSERT_NE(emailCode, requests.end());
  EXPECT_EQ(emailCode->method, "GET");
  // Had "+" been sent unescaped, the server would have decoded it as a blank and this comparison
  // would fail.
  EXPECT_EQ(emailCode->query.at("email"), "first+porch@porchlight.test");
}

// Fills in a complete form once and then has the cloud refuse it with one word after another. The
// form must survive each refusal, since the next case taps the same screen again.
TEST_F(RegisterScreen, EveryServerWordGivesItsTip) {
  auto screen = openRegister();
  ASSERT_TRUE(screen);
  type(field(*screen, Row::kAccountRow), "13700000001");
  type(field(*screen, Row::kPasswordRow), "new_pass_1");
  type(field(*screen, Row::kConfirmRow), "new_pass_1");
  type(field(*screen, Row::kCodeRow), "123456");
  tap(screen->protocolView()->selectedButton());

  for (const auto& c : testing::kRegisterRefusals) {
    SCOPED_TRACE(std::string(c.route) + " " + c.word);
    world().registration().setWord(c.route, c.word);
    // The route decides the button: PUT is the request for a code, POST the registration.
    const bool code = std::string(c.route).starts_with("PUT");
    const QString tip =
        messageAfterTapping(code ? screen->capthcaButton() : screen->registerButton());
    EXPECT_EQ(tip, MessageCode::registerResponse(c.word));
    // Guards the line above, which would also pass if the tip and the expected text were both
    // empty.
    EXPECT_FALSE(tip.isEmpty());
    // The next cases depend on this too: a running countdown would keep the code button from
    // taking their taps.
    EXPECT_FALSE(clock->running()) << "a refused code starts no countdown";
    EXPECT_FALSE(screen->indicatorView()->isAnimating());
    // Clears the word again, so it does not carry over into later requests on the same route.
    world().registration().setWord(c.route, "");
  }
  // A reply without a word (a proxy's page) gets a plain failure text, not an empty tip.
  for (const char* route : {"PUT /phone/register", "POST /phone/register"}) {
    SCOPED_TRACE(route);
    world().registration().setPage(route, "<html><body>502 Bad Gateway</body></html>");
    const bool code = std::string(route).starts_with("PUT");
    EXPECT_EQ(messageAfterTapping(code ? screen->capthcaButton() : screen->registerButton()),
              text("RegisterFailed"));
    world().registration().setPage(route, "");
  }
  EXPECT_EQ(nav->topViewController(), screen.get()) << "the form stays";
  EXPECT_EQ(field(*screen, Row::kAccountRow)->text(), "13700000001");
}

// The cases build on each other: each fills or replaces one row and leaves the others, and the
// register button must name the next thing that is wrong. After the last one only the code row is
// still empty.
TEST_F(RegisterScreen, FormIsCheckedBeforeAnythingIsSent) {
  auto screen = openRegister();
  ASSERT_TRUE(screen);
  // The terms are accepted first, because the register button is disabled without them and could
  // give no tips.
  tap(screen->protocolView()->selectedButton());
  struct Case {
    const char* row;
    Row tag;
    const char* text;
    const char* tip;  // what the register button says next
  };
  const Case cases[] = {
      {"unusable account", Row::kAccountRow, "12345", "RegisterViewLanguage30"},
      {"phone", Row::kAccountRow, "13700000002", "RegisterViewLanguage27"},
      {"password", Row::kPasswordRow, "good_pass1", "ForgetViewLanguage14"},
      {"other confirmation", Row::kConfirmRow, "good_pass2", "ForgetViewLanguage14"},
      {"same confirmation", Row::kConfirmRow, "good_pass1", "RegisterViewLanguage33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ui::TextField* f = field(*screen, c.tag);
    tap(f);
    // Selecting the old text makes the typing replace it: "12345" gives way to the phone number
    // instead of being extended by it.
    f->selectAll();
    QTest::keyClicks(f, c.text);
    EXPECT_EQ(messageAfterTapping(screen->registerButton()), text(c.tip));
  }
  // What editing left red.
  EXPECT_EQ(field(*screen, Row::kAccountRow)->palette().color(QPalette::Text), QColor(Qt::black));
  field(*screen, Row::kAccountRow)->setText("12345");
  // setText alone is not an edit by the user. Entering the row and then leaving it for the code
  // row is what brings the check that turns it red.
  tap(field(*screen, Row::kAccountRow));
  tap(field(*screen, Row::kCodeRow));
  EXPECT_EQ(field(*screen, Row::kAccountRow)->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(screen->registerModel().accountType, AccountKind::Neither);

  // Unticking the terms disables the button again.
  tap(screen->protocolView()->selectedButton());
  EXPECT_FALSE(screen->registerButton()->isEnabled());
  // Covers all the taps above: none of the incomplete forms may have reached the cloud as a
  // registration.
  for (const auto& r : world().cloud().requests()) EXPECT_NE(r.method, "POST") << r.path;
}

TEST_F(RegisterScreen, LeavingStopsTheCountdown) {
  // The app's own countdown this time: leaving must end it.
  auto screen = open<RegisterViewController>(30);
  ASSERT_TRUE(screen);
  type(field(*screen, Row::kAccountRow), "13700000003");
  EXPECT_EQ(messageAfterTapping(screen->capthcaButton()), text("RegisterViewLanguage34"));
  ASSERT_TRUE(waitUntil([&] { return screen->capthcaButton()->currentTitle() == "59s"; }));
  // The timer is looked up by the screen's address, so this asks about the countdown of this one
  // screen.
  EXPECT_TRUE(GCDTimer::isCounting(screen.get()));
  tap(screen->backButton());
  // Checked right after the tap, without waiting, so the countdown has to stop while the tap is
  // being handled and not when the screen is finally destroyed.
  EXPECT_FALSE(GCDTimer::isCounting(screen.get()));
  EXPECT_EQ(screen->capthcaButton()->currentTitle(), text("RegisterViewLanguage29"));
  EXPECT_TRUE(takesTouches(screen->capthcaButton()));
  ASSERT_TRUE(waitUntil([&] { return signInShown(); }));
  EXPECT_FALSE(nav->navigationBar()->isVisible());
}

TEST_F(RegisterScreen, EditedRowStaysAboveTheKeyboard) {
  auto screen = openRegister();
  ASSERT_TRUE(screen);
  const QRect home = screen->geometry();
  tap(field(*screen, Row::kCodeRow));
  const QWidget* codeRow = screen->row(Row::kCodeRow);
  // The row's lower edge is converted to window coordinates, the same ones in which the keyboard's
  // top is given below.
  const int rowBottom = codeRow->mapTo(window.get(), QPoint(0, codeRow->height())).y();
  struct Case {
    int keyboardTop;
    int viewTop;
  };
  // A keyboard 100 above the row's lower edge moves the screen up by 105, and one 10 above it by
  // 15, so the row keeps a gap of 5. A keyboard 50 below leaves the screen at home. No hide comes
  // between the cases, so the shift must be reckoned from the home position and not added to the
  // last one.
  for (const Case& c : {Case{rowBottom - 100, home.y() - 105}, Case{rowBottom + 50, home.y()},
                        Case{rowBottom - 10, home.y() - 15}}) {
    SCOPED_TRACE(c.keyboardTop);
    screen->keyBoardWillShow(10, QRect(0, c.keyboardTop, window->width(), 260));
    EXPECT_TRUE(waitUntil([&] { return screen->y() == c.viewTop; }, 2000)) << screen->y();
  }
  screen->keyBoardWillHide(10);
  // The whole rectangle is compared, so hiding must restore the size as well as the position.
  EXPECT_TRUE(waitUntil([&] { return screen->geometry() == home; }, 2000));
}

}  // namespace
}  // namespace account

/*
 * Drives the password screen through its own text field and step button against a simulated cloud,
 * then checks the tips, the step number and the password the cloud ends up with. PasswordChange
 * pushes the screen over a plain root, so a finished change shows as a pop back to that root. A
 * step that sends a request is followed by waitIdle(), because enter() returns while the request
 * is still open. Secrets runs a sign-in and a change with a log sink in place and searches the
 * captured text afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <atomic>
#include <mutex>

#include "account/app_messages.h"
#include "account/login_view_controller.h"
#include "account/my_http_manneger.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/testing/keyboard.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "profile/modify_password_view_controller.h"
#include "profile/tests/profile_stage.h"

namespace profile {
namespace {

using testing::ProfileStage;
using testing::waitUntil;

constexpr const char* kRoute = "/v1/api/user/password";

class PasswordChange : public ProfileStage {
 protected:
  void SetUp() override {
    ProfileStage::SetUp();
    // The presenter is global and holds `this`, so TearDown() has to clear it before the fixture
    // goes away.
    account::AppMessages::setPresenter([this](const QString& m) { messages << m; });
    root = std::make_shared<ui::ViewController>();
    show(root);
    screen = std::make_shared<ModifyPasswordViewController>();
    // Pushed rather than shown alone: the tests recognise a finished change by `root` being on top
    // again.
    pushAndSettle(screen);
  }
  void TearDown() override {
    account::AppMessages::setPresenter({});
    ProfileStage::TearDown();
  }
  // Types `text` key by key into the emptied field, then presses the step button.
  void enter(const QString& text) {
    auto* field = screen->textField();
    field->setFocus();
    // Focus can arrive late, and keys sent earlier could miss the field. A failed ASSERT leaves
    // this helper but not the calling test, which runs on.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    // One Backspace deletes the whole selection. It is needed for enter(""), where keyClicks()
    // types nothing and the old text would otherwise stay.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    screen->clickRightButton();
  }
  void waitIdle() {
    ASSERT_TRUE(waitUntil([&] { return !screen->wizard().busy(); }));
  }
  // True when the screen's own tip is up and carries the text stored under `key`; comparing with
  // the string table keeps the test independent of the wording.
  bool tipShows(const char* key) {
    return screen->tipsAlertView()->isShow() &&
           screen->tipsAlertView()->tipsLabel()->text() == platform::Strings::get(key);
  }
  // hide() starts a fade, and a tip asked for during the fade is dropped, so the helper waits
  // until the tip has really gone.
  void dismissTip() {
    screen->tipsAlertView()->hide();
    ASSERT_TRUE(waitUntil([&] { return !screen->tipsAlertView()->isShow(); }));
  }
  // Signs in through the cloud's own route; true when it hands out a session.
  bool signsIn(const QString& password) {
    // -1 means no reply yet, 0 a refusal and 1 a session. The callback shares ownership of the
    // value, so a reply that comes after the wait has given up still writes to live memory.
    auto result = std::make_shared<std::atomic<int>>(-1);
    account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
        account::CloudAPIBaseURL() + "/user/login",
        QJsonDocument(QJsonObject{{"username", "demo"}, {"password", password}}).toJson(),
        [result](const std::optional<QByteArray>& data, const auto&, const auto& error) {
          *result = !error && data && QJsonDocument::fromJson(*data).object().contains("token");
        });
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the result is still -1, and the function returns false.
    EXPECT_TRUE(waitUntil([&] { return *result >= 0; }));
    return *result == 1;
  }
  std::string shownTitle() const { return screen->titleLabel()->text().toStdString(); }
  std::string titleOf(const char* key) const { return platform::Strings::get(key).toStdString(); }

  QStringList messages;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ModifyPasswordViewController> screen;
};

// A sign-in on the sign-in screen and a whole password change, as a user types them, with the
// log captured: neither password nor the session's token may show in it, nor on screen.
class Secrets : public ProfileStage {};

TEST_F(Secrets, ASignInAndAPasswordChangeShowNoPasswordAndLogNone) {
  std::mutex mutex;
  std::string log;
  // The sink refers to the two locals above; the mutex covers lines logged from another thread.
  platform::setLogSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    log += line + "\n";
  });
  // SetUp() has already signed in. With that token emptied, the one read below must come from the
  // sign-in typed here.
  account::UserLoginModel::shareManager().setToken({});
  account::LoginViewController::setDeviceListFactory(
      [] { return std::make_shared<ui::ViewController>(); });
  auto signIn = std::make_shared<account::LoginViewController>(0);
  show(signIn);
  // The first key replaces the selected text, so no Backspace is needed as long as `text` is not
  // empty.
  auto type = [](ui::TextField* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  };
  type(signIn->userIDTF()->textField(), devsim::CloudAccounts::kDemoUser);
  type(signIn->pwTF()->textField(), devsim::CloudAccounts::kDemoPassword);
  signIn->clickLoginButton();
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() != signIn.get(); }));
  const std::string token = account::UserLoginModel::shareManager().token().toStdString();
  ASSERT_FALSE(token.empty());

  auto change = std::make_shared<ModifyPasswordViewController>();
  nav->pushViewController(change, false);
  ASSERT_TRUE(waitUntil([&] { return change->isViewLoaded(); }));
  // The old password, the new one and its repeat. The wait at the top of a pass lets the request
  // of the previous step finish before more is typed.
  for (const char* step : {devsim::CloudAccounts::kDemoPassword, "brandnew_22", "brandnew_22"}) {
    ASSERT_TRUE(waitUntil([&] { return !change->wizard().busy(); }));
    type(change->textField(), step);
    EXPECT_TRUE(change->textField()->isSecureTextEntry()) << "step " << change->step();
    change->clickRightButton();
  }
  ASSERT_TRUE(
      waitUntil([&] { return world->accounts().userNamed("demo")->password == "brandnew_22"; }));
  // The cloud stores the password before the screen has dealt with the reply. Waiting for the
  // screen too lets the lines logged while handling that reply reach the sink.
  ASSERT_TRUE(waitUntil([&] { return !change->wizard().busy(); }));
  // Taken out while `log` and `mutex` still exist, since the sink refers to both.
  platform::setLogSink({});
  account::LoginViewController::setDeviceListFactory({});
  // Guards the searches below: an empty log would contain no secret either and would pass for the
  // wrong reason.
  EXPECT_NE(log.find("password check sent"), std::string::npos) << "the log was captured";
  for (const std::string& secret :
       {std::string(devsim::CloudAccounts::kDemoPassword), std::string("brandnew_22"), token})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
}

TEST_F(PasswordChange, KeystrokesThatAreNotOneWordCharacterAreRefused) {
  auto* field = screen->textField();
  field->setFocus();
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  QTest::keyClicks(field, "ab_1");
  EXPECT_EQ(field->text(), "ab_1");
  for (const char* key : {" ", "@", "-"}) {
    QTest::keyClicks(field, key);
    EXPECT_EQ(field->text(), "ab_1") << key;
  }
  field->insert("abc");  // a paste: three characters in one edit
  EXPECT_EQ(field->text(), "ab_1");
  // Three refused keys and one refused paste make four messages; the four accepted characters of
  // "ab_1" add none.
  EXPECT_EQ(messages.size(), 4);
  EXPECT_EQ(messages.value(0), platform::Strings::get("RegisterViewLanguage20"));
  // Deleting inserts no character, yet it must get past the one-character rule: "ab_1" becomes
  // "ab_".
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "ab_");
}

TEST_F(PasswordChange, ThreeStepsThenTheNewPasswordSignsInAndTheOldOneDoesNot) {
  // An empty old password is answered with a tip on the device, so the count of PUT requests stays
  // 0.
  enter("");
  EXPECT_TRUE(tipShows("ModifyPWDViewLanguage4"));
  EXPECT_EQ(seen("PUT", kRoute), 0);
  dismissTip();

  enter("porchlight1");
  EXPECT_FALSE(screen->rightButton()->isEnabled());  // one request at a time
  waitIdle();
  EXPECT_EQ(screen->step(), 1);
  EXPECT_EQ(shownTitle(), titleOf("ModifyPWDViewLanguage7"));
  // The old password is checked by asking the cloud to change it to itself: both fields carry
  // "porchlight1", so success proves the password without altering it.
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(all("PUT", kRoute)[0].body)).object(),
            (QJsonObject{{"password", "porchlight1"}, {"oldpassword", "porchlight1"}}));

  enter("short");  // 5 characters: refused before the cloud sees it
  EXPECT_TRUE(tipShows("RegisterViewLanguage27"));
  EXPECT_EQ(screen->step(), 1);
  dismissTip();
  // No waitIdle() here: the new password is checked on the device, and step 2 is reached without a
  // request.
  enter("brandnew_22");
  EXPECT_EQ(screen->step(), 2);
  enter("brandnew_22");
  waitIdle();
  EXPECT_TRUE(tipShows("ModifyPWDViewLanguage12"));
  dismissTip();
  // Leaving is tied to the tip: the screen pops after the success tip has been dismissed.
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.get(); }));
  EXPECT_TRUE(signsIn("brandnew_22"));
  EXPECT_FALSE(signsIn("porchlight1"));
  // The sign-in data on the device stays as it was.
  EXPECT_EQ(account::UserLoginModel::shareManager().password(), "porchlight1");
}

TEST_F(PasswordChange, KeyboardAloneTakesTheThreeStepsAndEscapeClosesTheLastTip) {
  window->activateWindow();
  // Qt gives keyboard focus to widgets of the active window, so tabbing has to wait for
  // activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const platform::testing::Keyboard keys(window.get());
  for (const char* typed : {"porchlight1", "brandnew_22", "brandnew_22"}) {
    SCOPED_TRACE(screen->step());
    ASSERT_TRUE(keys.tabTo(screen->textField()));
    QTest::keyClicks(screen->textField(), typed);
    ASSERT_TRUE(keys.tabTo(screen->rightButton()));
    keys.press(Qt::Key_Return);
    // Needed after the first and third passes, which send requests; after the second it returns at
    // once.
    waitIdle();
  }
  ASSERT_TRUE(waitUntil([&] { return tipShows("ModifyPWDViewLanguage12"); }));
  keys.press(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.get(); }));
  EXPECT_TRUE(signsIn("brandnew_22"));
}

TEST_F(PasswordChange, AWrongOldPasswordStaysOnStepZero) {
  // The cloud refuses the check, so the step number must not advance.
  enter("notmypassword");
  waitIdle();
  EXPECT_EQ(screen->step(), 0);
  EXPECT_TRUE(tipShows("ModifyPWDViewLanguage6"));
}

TEST_F(PasswordChange, RepliesThatAreNotJsonOnlyEndTheWait) {
  // Status and body both say success and just the content type is wrong, which shows that the type
  // alone keeps the reply from being taken as a success.
  world->cloud().setFailure("PUT", kRoute, 200, R"({"message":"success"})", "text/html");
  enter("porchlight1");
  waitIdle();
  EXPECT_EQ(screen->step(), 0);
  EXPECT_FALSE(screen->tipsAlertView()->isShow());
  EXPECT_TRUE(screen->rightButton()->isEnabled());
}

TEST_F(PasswordChange, TheChangeAnsweredOldPasswordErrorGoesBackToStepZero) {
  enter("porchlight1");
  waitIdle();
  enter("brandnew_22");
  // Someone changed the password meanwhile.
  world->accounts().setPassword("demo", "elsewhere_1");
  // The check in step zero passed with "porchlight1", but the cloud now holds "elsewhere_1", so
  // the change itself is what gets refused.
  enter("brandnew_22");
  waitIdle();
  EXPECT_TRUE(tipShows("ModifyPWDViewLanguage6"));
  EXPECT_EQ(screen->step(), 0);
  dismissTip();
  EXPECT_EQ(shownTitle(), titleOf("ModifyPWDViewLanguage4"));
}

TEST_F(PasswordChange, AMismatchShowsStepOneEvenWhenItsTipCannotShow) {
  // Two ways for the mismatch tip to be dropped: first the screen's own tip is still fading, then
  // a different TipsAlertView is up.
  for (bool otherTipUp : {false, true}) {
    SCOPED_TRACE(otherTipUp ? "another tip is up" : "the screen's own tip is fading");
    // A fresh screen for each pass, because the mismatch leaves the previous one on step 1.
    screen = std::make_shared<ModifyPasswordViewController>();
    pushAndSettle(screen);
    enter("porchlight1");
    waitIdle();
    enter("brandnew_22");
    TipsAlertView other;
    if (otherTipUp) {
      other.showTipsWithContent("other");
    } else {
      screen->tipsAlertView()->showTipsWithContent("earlier");
      screen->tipsAlertView()->hide();  // within its 0.3 s fade
    }
    enter("brandnew_23");
    EXPECT_EQ(screen->step(), 1);
    EXPECT_EQ(shownTitle(), titleOf("ModifyPWDViewLanguage7"));
    // The field gets back the first entry, "brandnew_22", not the repeat "brandnew_23" that failed
    // to match.
    EXPECT_EQ(screen->textField()->text(), "brandnew_22");
    if (otherTipUp) other.hide();
    // Both tips must be gone before `other` is destroyed and the next pass starts.
    ASSERT_TRUE(waitUntil([&] { return !screen->tipsAlertView()->isShow() && !other.isShow(); }));
  }
}

TEST_F(PasswordChange, ASuccessWhoseTipIsDroppedStillLeaves) {
  enter("porchlight1");
  waitIdle();
  enter("brandnew_22");
  // Holds the reply back so that the other tip is already up when success arrives.
  world->cloud().setDelay("PUT", kRoute, 200);
  enter("brandnew_22");
  TipsAlertView other;
  other.showTipsWithContent("other");
  // Nobody dismisses a tip here, so the pop must happen even though the screen's own tip could not
  // show.
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.get(); }));
}

}  // namespace
}  // namespace profile

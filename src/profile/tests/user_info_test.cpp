/*
 * Checks the user information screen against a simulated cloud: which rows appear, where they
 * lead, how an e-mail address is checked and saved, and how the screen moves for the keyboard.
 * UserInfo opens the screen as the bottom of the stack, with a given record or a fetched one.
 * UserInfoOnAStack puts it above a root with editing switched on, so that popping and covering it
 * can be observed. saveEmail() returns before the cloud has answered, so the tests wait on the
 * record, the tip or the indicator.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "friends/my_qr_code_view_controller.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "profile/modify_password_view_controller.h"
#include "profile/tests/profile_stage.h"
#include "profile/user_info1_view_controller.h"
#include "profile/user_info_next_table_view_cell.h"
#include "profile/user_info_tf_table_view_cell.h"

namespace profile {
namespace {

using testing::ProfileStage;
using testing::waitUntil;

constexpr const char* kEmailRoute = "/v1/api/user/email";

class UserInfo : public ProfileStage {
 protected:
  // A null `record` leaves the screen to fetch its own when it loads; the record is set before
  // show() so that the first table build can use it.
  std::shared_ptr<UserInfo1ViewController> open(std::shared_ptr<account::UserInfoModel> record) {
    info = std::make_shared<UserInfo1ViewController>();
    info->setUserInfoModel(std::move(record));
    show(info);
    return info;
  }
  std::shared_ptr<UserInfo1ViewController> openFetched() {
    open(nullptr);
    // EXPECT, because the function returns a value. After a timeout the caller goes on with a
    // screen that has no record.
    EXPECT_TRUE(waitUntil([&] { return info->userInfoModel() != nullptr; }));
    return info;
  }
  // Sections 0, 1 and 2 are user name, e-mail and phone. The cast gives null for a row of another
  // cell type.
  UserInfoTFTableViewCell* valueRow(int section) {
    return qobject_cast<UserInfoTFTableViewCell*>(info->tableView()->cellForRow({section, 0}));
  }
  // Types `email` into the e-mail row (editing on) and saves.
  void saveEmail(const QString& email) {
    // Looked up for each save instead of being kept, as a table reload may hand the row a
    // different cell.
    auto* field = valueRow(1)->textField();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, email);
    info->clickSavaButton();
  }
  std::shared_ptr<UserInfo1ViewController> info;
};

TEST_F(UserInfo, FiveRowsForAnAccountFourForAThirdPartySignIn) {
  for (auto kind : {account::LoginKind::Account, account::LoginKind::ThirdParty}) {
    // Has to come before the screen opens: the stored sign-in kind is read once, in viewDidLoad(),
    // to decide whether the password row stays.
    account::UserLoginModel::shareManager().saveToDefaults(kind);
    openFetched();
    const bool account = kind == account::LoginKind::Account;
    EXPECT_EQ(info->tableView()->numberOfSections(), account ? 5 : 4);
    EXPECT_EQ(valueRow(0)->content(), "demo");
    EXPECT_EQ(valueRow(1)->content(), "demo@porchlight.test");
    EXPECT_EQ(valueRow(2)->content(), "13800000000");
    EXPECT_FALSE(valueRow(1)->textField()->isEnabled());  // read-only as shipped
    EXPECT_TRUE(info->saveButton()->isHidden());
    // The QR code row is the last one. Without the password row it moves up from section 4 to
    // section 3.
    auto* qr = qobject_cast<UserInfoNextTableViewCell*>(
        info->tableView()->cellForRow({account ? 4 : 3, 0}));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->title(), info->dataSource().last());
    EXPECT_FALSE(qr->qrCoreView()->image().isNull());
  }
}

TEST_F(UserInfo, WithoutARecordTheRowsDoNothing) {
  account::UserLoginModel::shareManager().setToken(QString());  // no fetch either
  // With a null token and a null record the screen stays without data, so even the password and QR
  // code rows must push nothing.
  open(nullptr);
  for (int section = 0; section < 5; ++section) {
    info->didSelectRow(info->tableView(), {section, 0});
    EXPECT_EQ(nav->viewControllers().size(), 1u);
  }
  EXPECT_EQ(valueRow(0)->content(), "");
}

TEST_F(UserInfo, ThePasswordAndQRCodeRowsOpenTheirScreens) {
  openFetched();
  info->didSelectRow(info->tableView(), {3, 0});
  EXPECT_TRUE(dynamic_cast<ModifyPasswordViewController*>(nav->topViewController()));
  popAndSettle();
  info->didSelectRow(info->tableView(), {4, 0});
  auto* qr = dynamic_cast<friends::MyQRCodeViewController*>(nav->topViewController());
  ASSERT_NE(qr, nullptr);
  EXPECT_EQ(qr->title(), info->dataSource()[4]);
  // Both screens share one record object, not two equal copies.
  EXPECT_EQ(qr->infoModel(), info->userInfoModel());
}

TEST_F(UserInfo, TheEmailRule) {
  // The part after the last dot needs two to four letters: "cd", "COM" and "info" pass, while "c"
  // and "infos" fail. A second @ or a space fails too, even a space at the very end.
  const struct {
    const char* text;
    bool passes;
  } cases[] = {
      {"a@b.cd", true},        {"A.B_%+-@x-y.COM", true}, {"me@mail.info", true},
      {"me@mail.c", false},    {"me@mail.infos", false},  {"me @mail.com", false},
      {"mail.com", false},     {"a@b@c.com", false},      {"", false},
      {"me@mail.com ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UserInfo1ViewController::isAvailableEmail(c.text), c.passes) << c.text;
  // A null string is a separate case from the empty one in the table.
  EXPECT_FALSE(UserInfo1ViewController::isAvailableEmail(QString()));
}

TEST_F(UserInfo, TheEmailRoadWhenEditingIsOn) {
  openFetched();
  info->setEmailEditingEnabled(true);
  ASSERT_NE(valueRow(1), nullptr);
  EXPECT_TRUE(valueRow(1)->textField()->isEnabled());

  saveEmail("not-an-address");
  EXPECT_TRUE(info->tipsAlertView()->isShow());
  info->tipsAlertView()->hide();
  saveEmail("demo@porchlight.test");  // the same address
  // Neither the malformed address nor the unchanged one may reach the cloud.
  EXPECT_EQ(seen("PUT", kEmailRoute), 0);
  // The earlier tip must be gone, or the later check that no tip is shown would catch the wrong
  // one.
  ASSERT_TRUE(waitUntil([&] { return !info->tipsAlertView()->isShow(); }));

  // Replies other than success change nothing; "text/html" shows nothing.
  world->cloud().setFailure("PUT", kEmailRoute, 200, R"({"message":"success"})", "text/html");
  saveEmail("new@porchlight.test");
  // The count shows that the request arrived; the stopped indicator shows that its reply was
  // handled. Both are needed before checking that nothing changed.
  ASSERT_TRUE(waitUntil(
      [&] { return seen("PUT", kEmailRoute) == 1 && !info->indicatorView()->isAnimating(); }));
  EXPECT_FALSE(info->tipsAlertView()->isShow());
  EXPECT_EQ(info->userInfoModel()->email, "demo@porchlight.test");

  // Status 0 lifts the failure set above, so the same address now goes through.
  world->cloud().setFailure("PUT", kEmailRoute, 0);
  saveEmail("new@porchlight.test");
  // The record changes when success is reported, not when the save button is pressed.
  ASSERT_TRUE(waitUntil([&] { return info->userInfoModel()->email == "new@porchlight.test"; }));
  EXPECT_EQ(world->accounts().userNamed("demo")->email, "new@porchlight.test");
}

class UserInfoOnAStack : public UserInfo {
 protected:
  void SetUp() override {
    UserInfo::SetUp();
    root = std::make_shared<ui::ViewController>();
    show(root);
    info = std::make_shared<UserInfo1ViewController>();
    pushAndSettle(info);
    // Saving needs the user name from the record; without it no request would be sent.
    ASSERT_TRUE(waitUntil([&] { return info->userInfoModel() != nullptr; }));
    // Works on the button and table built in viewDidLoad(), so the screen must already have been
    // shown.
    info->setEmailEditingEnabled(true);
  }
  std::shared_ptr<ui::ViewController> root;
};

TEST_F(UserInfoOnAStack, SuccessPopsThisScreenAfterTheTip) {
  saveEmail("new@porchlight.test");
  ASSERT_TRUE(waitUntil([&] { return info->tipsAlertView()->isShow(); }));
  // The pop is the tip's follow-up, so the screen is still on top while the tip is up.
  EXPECT_EQ(nav->topViewController(), info.get());
  info->tipsAlertView()->hide();
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == root.get(); }));
}

TEST_F(UserInfoOnAStack, AScreenOnTopIsNotPoppedAndADroppedTipStillEnds) {
  // Leaves time to cover the screen and raise the other tip before the reply arrives.
  world->cloud().setDelay("PUT", kEmailRoute, 300);
  saveEmail("new@porchlight.test");
  auto above = std::make_shared<ui::ViewController>();
  pushAndSettle(above);
  // Another tip is up when the reply comes: this screen's tip is dropped.
  TipsAlertView other;
  other.showTipsWithContent("other");
  ASSERT_TRUE(waitUntil([&] { return info->userInfoModel()->email == "new@porchlight.test"; }));
  EXPECT_EQ(nav->topViewController(), above.get());
  // Root, this screen and the one above: the reply must pop neither of the upper two.
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_FALSE(info->indicatorView()->isAnimating());
}

TEST_F(UserInfoOnAStack, LeavingMidRequestStopsTheIndicatorAndTheReplyIsStillHandled) {
  world->cloud().setDelay("PUT", kEmailRoute, 300);
  saveEmail("new@porchlight.test");
  EXPECT_TRUE(info->indicatorView()->isAnimating());
  std::weak_ptr<UserInfo1ViewController> weak = info;
  // Keeps the record reachable for the check below, since `info` is let go before the reply comes.
  auto record = info->userInfoModel();
  // With the fixture's reference gone and the screen popped, the pending request is what still
  // leads to it.
  info.reset();
  popAndSettle();
  ASSERT_TRUE(waitUntil([&] { return record->email == "new@porchlight.test"; }));
  EXPECT_EQ(nav->topViewController(), root.get());
}

TEST_F(UserInfoOnAStack, AKeyboardLiftsTheEditedRowOnlyWhileOnTop) {
  const QRect before = info->geometry();
  // No row has begun editing, so tmpRect() is empty and its foot counts as the top of the table,
  // well above a keyboard that covers the lowest 200 pixels.
  info->keyBoardWillShow(0, QRect(0, window->height() - 200, window->width(), 200));
  EXPECT_EQ(info->geometry(), before);  // no row began editing
  auto* field = valueRow(2)->textField();
  field->setFocus();
  // Focus starts the edit, and the edit's start is what records the row's rectangle.
  ASSERT_TRUE(waitUntil([&] { return info->tmpRect().height() > 0; }));
  // Three rows of 44 already reach down to 132, past a keyboard whose top is at 100, so the screen
  // has to rise.
  info->keyBoardWillShow(0, QRect(0, 100, window->width(), window->height() - 100));
  ASSERT_TRUE(waitUntil([&] { return info->geometry().y() < before.y(); }));
  info->keyBoardWillHide(0);
  ASSERT_TRUE(waitUntil([&] { return info->geometry() == before; }));

  auto above = std::make_shared<ui::ViewController>();
  pushAndSettle(above);
  const QRect hidden = info->geometry();
  info->keyBoardWillShow(0, QRect(0, 100, window->width(), window->height() - 100));
  // The same keyboard that lifted the screen before must leave it alone while another screen
  // covers it.
  EXPECT_EQ(info->geometry(), hidden);
}

}  // namespace
}  // namespace profile

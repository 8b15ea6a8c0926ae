#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>

#include "account/my_http_manneger.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "friends/my_qr_code_view.h"
#include "friends/my_qr_code_view_controller.h"
#include "friends_stage.h"
#include "onboarding/qr_code_generator.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {
namespace {

using devsim::CloudFriends;
using platform::testing::waitUntil;

// Two users in one process, one after the other, as the screens see them: B reads A's card and
// asks; A sees the request, gets a third user's request while the list shows, accepts B and
// deletes the third's request; B then has A as a friend and no request left.
class TwoUsers : public testing::FriendsStage {
 protected:
  std::vector<std::string> rows(const FriendManagerViewController& list) {
    std::vector<std::string> out;
    for (const auto& row : list.dataSource())
      out.push_back(row.friUserName.toStdString() + ":" + "rsf"[int(kindOf(row))]);
    return out;
  }
  std::shared_ptr<FriendManagerViewController> showList() {
    auto list = std::make_shared<FriendManagerViewController>();
    show(list);
    EXPECT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
    return list;
  }
};

TEST_F(TwoUsers, ACodeARequestAnAcceptAndADelete) {
  cloudFriends().clear();
  const auto a = addUser("alice"), b = addUser("bert"), c = addUser("cleo");

  // A's card as a picture file; B reads its code, and the shell hands the code's user to a new
  // add-friend screen.
  signInAs("alice");
  auto card = std::make_shared<MyQRCodeViewController>();
  auto record = std::make_shared<account::UserInfoModel>();
  record->username = "alice";
  record->user_id = a.id;
  card->setInfoModel(record);
  show(card);
  QTemporaryDir dir;
  const QString file = dir.filePath("alice.png");
  ASSERT_TRUE(card->qrCodeView()->grab().save(file));
  window.reset();
  signInAs("bert");
  const auto code = onboarding::QRCodeGenerator::readQRCodeFromImage(QImage(file));
  ASSERT_TRUE(code);
  const auto decoded = account::MyHttpManneger::base64DecoderWithEncoderString(*code);
  ASSERT_TRUE(decoded && decoded->isObject());
  auto add = std::make_shared<FriendAddViewController>();
  add->searchFriendWithFriendInfo(decoded->toObject().value("2").toObject().toVariantMap());
  show(add);
  ASSERT_TRUE(
      waitUntil([&] { return !add->header()->isRefreshing() && !add->dataSource().empty(); }));
  ASSERT_EQ(add->dataSource().front().friUserName, "alice");
  const QString asked =
      platform::Strings::get("FriendManagerViewLanguage14").replace("%@", "alice");
  for (int i = 0; i < 2; ++i) {
    add->myAlertView()->hide();
    ASSERT_TRUE(waitUntil([&] { return !add->myAlertView()->isShowing(); }));
    add->didClickAddButtonWithIndex(0);
    ASSERT_TRUE(waitUntil([&] {
      return add->myAlertView()->isShowing() && add->myAlertView()->tipsLabel()->text() == asked;
    }));
  }
  ASSERT_EQ(cloudFriends().requests().size(), 1u);

  // A sees B's request first; C asks while the list shows, and the notice refreshes it.
  window.reset();
  signInAs("alice");
  auto list = showList();
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"bert:r"}));
  EXPECT_EQ(cloudFriends().request(c.id, a.id), "success");
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::wasBeRequireAddFriend);
  ASSERT_TRUE(waitUntil([&] { return rows(*list).size() == 2 && !list->isRefreshing(); }));
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"bert:r", "cleo:r"}));
  list->didClickAddButtonWithIndex(0);
  list->clickAgreeButton();
  ASSERT_TRUE(waitUntil([&] {
    return rows(*list) == std::vector<std::string>{"cleo:r", "bert:f"} && !list->isRefreshing();
  }));
  list->clickEidtButton();
  list->didClickDeleteButtonWithIndex(0);
  ASSERT_TRUE(waitUntil(
      [&] { return rows(*list) == std::vector<std::string>{"bert:f"} && !list->isRefreshing(); }));

  // B has A as a friend and no request left.
  window.reset();
  signInAs("bert");
  list = showList();
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"alice:f"}));
  (void)b;
}

}  // namespace
}  // namespace friends

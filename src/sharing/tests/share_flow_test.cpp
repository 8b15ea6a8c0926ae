// The road of a share against the simulated cloud: the group list, the device picker, the
// settings screen with its editors, the save and the way back, and the change of a group.
#include <QDateTime>
#include <QJsonArray>

#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/refresh_control.h"
#include "sharing/open_share_groups.h"
#include "sharing/share_auth_view_controller.h"
#include "sharing/share_group_manager_view_controller.h"
#include "sharing/share_manager_view_controller.h"
#include "sharing/share_s_friend_table_view_cell.h"
#include "sharing/share_s_set_table_view_cell.h"
#include "sharing/share_setting_view_controller.h"
#include "sharing/share_time_view_controller.h"
#include "sharing_stage.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/select_time_view.h"

namespace sharing {
namespace {

using testing::t;
using testing::waitUntil;

// Drives the real screens against the simulated cloud. Progress is read from the number of
// requests a route has received, so each helper compares that number with an earlier one instead
// of assuming that a reply has arrived.
class ShareFlow : public testing::SharingStage {
 protected:
  // The count is taken before the list opens; taken afterwards, it could already include the
  // request being waited for.
  std::shared_ptr<ShareGroupManagerViewController> openList() {
    const int before = seen("GET", devsim::CloudShares::kGroupListRoute);
    auto list = openShareGroupManager(stack());
    EXPECT_TRUE(waitUntil([&] { return refreshed(*list, before); }));
    return list;
  }
  // Both halves are needed: the header is also at rest before the fetch starts, and the request is
  // counted before its answer has been shown. The header's pointer is tested first because it may
  // still be null.
  bool refreshed(const ShareGroupManagerViewController& list, int before) {
    return seen("GET", devsim::CloudShares::kGroupListRoute) > before && list.refreshHeader() &&
           !list.refreshHeader()->isRefreshing();
  }
  static QStringList names(const ShareGroupManagerViewController& list) {
    QStringList out;
    for (const auto& row : list.dataSource()) out << row->group_name;
    return out;
  }
  static QStringList friends(const ShareSettingViewController& s) {
    QStringList out;
    for (const auto& f : s.dataSource()) out << f.friUserName;
    return out;
  }
  // Gives -1 for an unknown name. Callers use the result as a row or an index without checking it,
  // so they must pass a friend who is in the list.
  static int rowOf(const ShareSettingViewController& s, const QString& userName) {
    for (size_t i = 0; i < s.dataSource().size(); ++i)
      if (s.dataSource()[i].friUserName == userName) return int(i);
    return -1;
  }
  // A new share of the device named `name`, its friends loaded.
  std::shared_ptr<ShareSettingViewController> newShare(const QString& name) {
    auto settings = std::make_shared<ShareSettingViewController>();
    // Without a match no device is set, so the name has to be one of the loaded devices.
    for (const auto& d : devices::GlobalDeviceModelsManager::shareManager().deviceModels())
      if (d->name == name) settings->setDevModel(d);
    settings->setTitleName(name);
    push(settings);
    // The request count must pass the one noted by the last helper call, and the rows must have
    // arrived, before a test can tick anyone.
    EXPECT_TRUE(waitUntil([&] {
      return seen("GET", "/v1/api/device/share/friend") > friendLoads_ &&
             !settings->dataSource().empty();
    }));
    friendLoads_ = seen("GET", "/v1/api/device/share/friend");
    return settings;
  }
  // A change of the group `name`, its rows and friends loaded.
  std::shared_ptr<ShareSettingViewController> change(const QString& name) {
    auto settings = std::make_shared<ShareSettingViewController>();
    ShareDeviceInfoModel group;
    // The group's name is all that the screen is given; the members, window and permissions have
    // to come from the cloud.
    group.group_name = name;
    settings->setIsModify(true);
    settings->setShareGroupModel(group);
    settings->setTitleName(name);
    push(settings);
    // The wait covers the friends' request and then their rows. It does not depend on the group's
    // own rows, so the helper also works in tests where those fail.
    EXPECT_TRUE(
        waitUntil([&] { return seen("GET", "/v1/api/device/share/friend") > friendLoads_; }));
    EXPECT_TRUE(waitUntil([&] { return !settings->dataSource().empty(); }));
    friendLoads_ = seen("GET", "/v1/api/device/share/friend");
    return settings;
  }
  // Section 0 is the start and 1 the end. The picker is shared, so the helper returns once it is
  // hidden and the next pick can open it afresh.
  void pickTime(ShareTimeViewController& editor, int section, int hour, int minute) {
    tap(editor.tableView(), {section, 0});
    auto& picker = SelectTimeView::shareManager();
    ASSERT_TRUE(waitUntil([&] { return picker.isShown(); }));
    picker.datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(hour, minute)));
    picker.clickButton(SelectTimeView::kConfirmTag);
    ASSERT_TRUE(waitUntil([&] { return !picker.isShown(); }));
  }
  // The number of friend requests already accounted for. A test that opens a second screen thereby
  // waits for that screen's own request and not for the earlier one.
  int friendLoads_ = 0;
};

TEST_F(ShareFlow, ANewShareFromTheListIsSavedAndReopensAsSaved) {
  auto list = openList();
  // The simulated cloud starts with this one group, so any further name in the list comes from the
  // test.
  EXPECT_EQ(names(*list), QStringList{"Anna"});

  list->shareButton()->click();
  ASSERT_TRUE(waitUntil([&] { return top<ShareManagerViewController>(); }));
  // A plain pointer to a screen held by the stack, to be used while that screen is still there.
  auto* picker = top<ShareManagerViewController>();
  QStringList devices;
  for (const auto& d : picker->dataSource()) devices << d->name;
  EXPECT_TRUE(devices.contains("Garden gate lock")) << "locks are shared too";
  EXPECT_FALSE(devices.contains("Porch")) << "a device shared with the user is not its own";
  EXPECT_EQ(picker->appIconName(), ShareManagerViewController::kAppIconName);
  tap(picker->deviceListTableView(), {int(devices.indexOf("Back door")), 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>(); }));
  auto* settings = top<ShareSettingViewController>();
  EXPECT_EQ(settings->title(), "Back door");
  // A new share starts at 0 and 0. This text carries no next-day mark, although the window editor
  // does mark equal times.
  EXPECT_EQ(settings->shareTimeString(), "00:00-00:00");
  EXPECT_EQ(settings->sharePerString(), t("See_video"));
  ASSERT_TRUE(waitUntil([&] { return settings->dataSource().size() == 4; }));
  EXPECT_EQ(friends(*settings), (QStringList{"friend", "anna", "ben", "chen"}));

  // Anna by her row, Ben by his tick button.
  tap(settings->tableView(), {0, rowOf(*settings, "anna")});
  auto* benRow = static_cast<ShareSFriendTableViewCell*>(
      settings->tableView()->cellForRow({0, rowOf(*settings, "ben")}));
  ASSERT_TRUE(benRow);
  QTest::mouseClick(benRow->selectBtn(), Qt::LeftButton);
  // The ids stand in the order of the ticks, and the same order returns in the request's ids and
  // in the group's name.
  EXPECT_EQ(settings->shareSetModel()->friUidArr, (QStringList{uid("anna"), uid("ben")}));

  // The permissions: "Alarm_push" ticked.
  tap(settings->headerTableView(), {1, 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareAuthViewController>(); }));
  auto* checklist = top<ShareAuthViewController>();
  tap(checklist->tableView(), {3, 0});
  checklist->saveButton()->click();
  // Compared with the earlier pointer, so the checklist must return to the same screen, with its
  // ticks intact, and not to a new one.
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>() == settings; }));
  EXPECT_EQ(settings->sharePerString(), t("See_video") + ", " + t("Alarm_push"));

  // The window 22:00 to 06:00, marked as ending the next day.
  tap(settings->headerTableView(), {0, 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareTimeViewController>(); }));
  auto* editor = top<ShareTimeViewController>();
  // The start is picked first: 22:00 is minute 1320 and 06:00 is 360, the numbers expected in the
  // request below.
  pickTime(*editor, 0, 22, 0);
  pickTime(*editor, 1, 6, 0);
  const QString window = "22:00-06:00(" + t("ShareSettingViewLanguage8") + ")";
  editor->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>() == settings; }));
  EXPECT_EQ(settings->shareTimeString(), window);
  // The text is checked in the visible row as well as in the screen's own value, which would miss
  // a header that was not reloaded.
  auto* timeRow =
      static_cast<ShareSSetTableViewCell*>(settings->headerTableView()->cellForRow({0, 0}));
  ASSERT_TRUE(timeRow);
  EXPECT_EQ(timeRow->content(), window);

  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return seen("POST", "/v1/api/device/app/share") == 1; }));
  const QJsonObject sent = body(last("POST", "/v1/api/device/app/share"));
  // The whole body is compared, so an extra or a missing key fails too. The minutes travel as
  // strings, the status as a number, and the group's name is made of the members' names joined by
  // a comma.
  EXPECT_EQ(sent, QJsonDocument::fromJson(
                      QStringLiteral(
                          R"({"duid": "%1", "suids": ["%2", "%3"],
                                                  "group_name": "Anna,Ben", "starttime": "1320",
                                                  "endtime": "360",
                                                  "per": ["See_video", "Alarm_push"],
                                                  "status": 0})")
                          .arg(devsim::CloudDevices::kSecondDoorbell, uid("anna"), uid("ben"))
                          .toUtf8())
                      .object());
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage11"); }));
  // The tip hides by itself, and the list, past the picker, fetches the groups again.
  ASSERT_TRUE(waitUntil([&] { return stack().topViewController() == list.get(); }));
  ASSERT_TRUE(waitUntil([&] { return names(*list).contains("Anna,Ben"); }));

  // The wait above proved that the name is present, so the index cannot be -1.
  const int row = int(names(*list).indexOf("Anna,Ben"));
  tap(list->groupTabelView(), {row, 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>(); }));
  auto* reopened = top<ShareSettingViewController>();
  EXPECT_TRUE(reopened->isModify());
  ASSERT_TRUE(waitUntil([&] { return reopened->dataSource().size() == 4; }));
  // The ticks now come from the saved group: Anna and Ben are on, the other two friends off.
  for (const auto& f : reopened->dataSource())
    EXPECT_EQ(f.isSelected, f.friUserName == "anna" || f.friUserName == "ben")
        << f.friUserName.toStdString();
  // The text, mark included, is built again from the stored 1320 and 360, and must equal what the
  // editor handed back before the save.
  EXPECT_EQ(reopened->shareTimeString(), window);
  EXPECT_EQ(reopened->sharePerString(), t("See_video") + ", " + t("Alarm_push"));
  // Waited for separately, since the title is not tied to the arrival of the friends' rows.
  ASSERT_TRUE(waitUntil([&] { return reopened->title() == "Back door"; })) << "the device's name";
}

TEST_F(ShareFlow, ANewShareLeavesOutTheDevicesSharersAndKeepsThemOutOfTheSave) {
  // The front door is shared with "friend", "pal" and (by the group "Anna") Anna.
  auto settings = newShare("Front door");
  // Of the four friends, "friend" and "anna" already have this device, which leaves two rows;
  // "pal" is not among the friends.
  EXPECT_EQ(friends(*settings), (QStringList{"ben", "chen"}));
  EXPECT_TRUE(settings->shareSetModel()->friUidArr.isEmpty());
  settings->saveButton()->click();
  // With nobody ticked the refusal comes at once, so the tip is read without waiting.
  EXPECT_EQ(settings->shownTips(), t("ShareSettingViewLanguage14"));

  // Chen's id lies beyond 32 bits and travels as its text; the name is the real name.
  tap(settings->tableView(), {0, rowOf(*settings, "chen")});
  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return seen("POST", "/v1/api/device/app/share") == 1; }));
  const QJsonObject sent = body(last("POST", "/v1/api/device/app/share"));
  EXPECT_EQ(sent["suids"].toArray(), QJsonArray{QString::number(devsim::CloudShares::kChenId)});
  EXPECT_EQ(sent["group_name"].toString(), "Chen");
  EXPECT_EQ(sent["starttime"].toString(), "0");
  EXPECT_EQ(sent["per"].toArray(), QJsonArray{"See_video"});
  // The cloud's own record is checked too, as the id could be right in the request and still be
  // cut short when the text is turned back into a number.
  ASSERT_TRUE(waitUntil([&] {
    return !world->shares().groups().empty() && world->shares().groups().back().name == "Chen";
  }));
  EXPECT_EQ(world->shares().groups().back().members,
            std::vector<int64_t>{devsim::CloudShares::kChenId});
}

TEST_F(ShareFlow, MembersAreOneToTenTicksAndTheCloudsLimitIsTipped) {
  // Nine new friends and the four existing ones make 13 rows, enough to tick more than ten. They
  // are added before the screen opens so that its first load includes them.
  for (int i = 0; i < 9; ++i) {
    devsim::CloudAccount extra;
    extra.username = "extra" + std::to_string(i);
    extra.realName = "Extra " + std::to_string(i);
    world->friends().befriend(demo.id, world->accounts().add(extra).id);
  }
  auto settings = newShare("Back door");
  ASSERT_TRUE(waitUntil([&] { return settings->dataSource().size() == 13; }));
  // Rows 0 to 10 are eleven ticks, one too many. The delegate method is called directly, so no row
  // has to be scrolled into view.
  for (int row = 0; row < 11; ++row) settings->didClickSelectButtonWithIndex({0, row}, true);
  settings->saveButton()->click();
  EXPECT_EQ(settings->shownTips(), t("ShareSettingViewLanguage15"));
  // Unticking row 10 brings the number down to exactly ten, the largest that is accepted.
  settings->didClickSelectButtonWithIndex({0, 10}, false);
  // An index past the list is ignored.
  settings->didClickSelectButtonWithIndex({0, 99}, true);
  EXPECT_EQ(settings->shareSetModel()->friUidArr.size(), 10);
  // Shows that the refusal of eleven was made on the screen and never reached the cloud.
  EXPECT_EQ(seen("POST", "/v1/api/device/app/share"), 0);

  // Ten are sent; with the back door's two other sharers that passes the cloud's limit.
  world->cloudDevices().share(
      {devsim::CloudDevices::kSecondDoorbell, user("pal").id, "", "See_video"});
  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage13"); }));
  // All ten ids are sent although the cloud will refuse them; the screen's limit counts the ticks
  // and not the people who already have the device.
  EXPECT_EQ(body(last("POST", "/v1/api/device/app/share"))["suids"].toArray().size(), 10);
  ASSERT_TRUE(waitUntil([&] { return stack().viewControllers().size() == 1; }))
      << "back, with no group list in the stack, by one screen";
}

TEST_F(ShareFlow, AChangeKeepsMembersWhoAreNoFriendsAndSendsThemAgain) {
  // The neighbour is a member without being a friend, so no row can show that person. The window
  // is 540 to 1020, which is 9 * 60 and 17 * 60.
  world->shares().add({demo.id,
                       "Garden",
                       "PLLOCK00000000000001",
                       {user("anna").id, user(devsim::CloudDevices::kNeighbourUser).id},
                       {"See_video", "Alarm_push"},
                       540,
                       1020});
  auto settings = change("Garden");
  EXPECT_EQ(settings->shareTimeString(), "09:00-17:00");
  EXPECT_EQ(settings->sharePerString(), t("See_video") + ", " + t("Alarm_push"));
  // Anna is the one member with a row, so hers is the only tick, while the other member must be
  // remembered apart from the rows.
  for (const auto& f : settings->dataSource())
    EXPECT_EQ(f.isSelected, f.friUserName == "anna") << f.friUserName.toStdString();
  ASSERT_TRUE(waitUntil([&] { return settings->title() == "Garden gate lock"; }));

  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return seen("PUT", "/v1/api/device/share/group/Garden") == 1; }));
  const QJsonObject sent = body(last("PUT", "/v1/api/device/share/group/Garden"));
  // The hidden member is sent along. Building the list from the ticked rows alone would silently
  // drop that person from the group.
  EXPECT_EQ(sent["suids"].toArray(),
            (QJsonArray{uid("anna"), uid(devsim::CloudDevices::kNeighbourUser)}));
  EXPECT_EQ(sent["group_name"].toString(), "Garden");
  EXPECT_EQ(sent["duid"].toString(), "PLLOCK00000000000001");
  EXPECT_EQ(sent["per"].toArray(), (QJsonArray{"See_video", "Alarm_push"}));
  // Seven keys, as many as in the body of a new share.
  EXPECT_EQ(sent.size(), 7);
  // The cloud refuses the neighbour: the failure tip stays until it is tapped.
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage10"); }));
  EXPECT_TRUE(settings->myAlertView()->isShowing());
  // Unlike the tip of a successful save, this one holds the screen in place, and the way back
  // starts with the tap.
  settings->myAlertView()->clickTap();
  ASSERT_TRUE(waitUntil([&] { return stack().viewControllers().size() == 1; }));

  // Unticking every member is refused instead of emptying the group.
  auto again = change("Anna");
  // Anna is the sole member of this group, so unticking her leaves nobody to send.
  again->didClickSelectButtonWithIndex({0, rowOf(*again, "anna")}, false);
  again->saveButton()->click();
  EXPECT_EQ(again->shownTips(), t("ShareSettingViewLanguage14"));
}

// A permission change saved on its screen lives only in the group until the group's Save: Back
// from the group asks first, Stay keeps the screen and the change, Leave goes without sending.
TEST_F(ShareFlow, BackFromAGroupWithAnUnsentPermissionChangeAsks) {
  auto settings = change("Anna");
  tap(settings->headerTableView(), {1, 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareAuthViewController>(); }));
  auto* checklist = top<ShareAuthViewController>();
  tap(checklist->tableView(), {3, 0});
  checklist->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>() == settings.get(); }));
  // Kept to show later that choosing to stay has not put the old permissions back.
  const QString changed = settings->sharePerString();

  // The presented screen is read straight after the click, so the question must appear without
  // delay. The cast gives null when nothing, or something other than an alert, is presented.
  auto backAsks = [&]() -> ui::AlertController* {
    settings->backButton()->click();
    return dynamic_cast<ui::AlertController*>(settings->presentedViewController());
  };
  auto* alert = backAsks();
  ASSERT_TRUE(alert) << "the change was dropped without a word";
  EXPECT_EQ(alert->message(), t("ShareSettingViewLanguage17"));
  // The alert exists before its buttons do, so the button is waited for. Index 0 stays and index 1
  // leaves.
  ASSERT_TRUE(waitUntil([&] { return alert->buttonAt(0); }));
  alert->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return !settings->presentedViewController(); }));
  EXPECT_EQ(stack().topViewController(), settings.get());
  EXPECT_EQ(settings->sharePerString(), changed);

  // Asked a second time: staying once must not count as permission to leave.
  alert = backAsks();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(waitUntil([&] { return alert->buttonAt(1); }));
  alert->buttonAt(1)->click();
  ASSERT_TRUE(waitUntil([&] { return stack().viewControllers().size() == 1; }));
  // Every request of the test is looked at, so a change sent at any point, even before the
  // question, would be found.
  for (const auto& r : world->cloud().requests()) EXPECT_NE(r.method, "PUT") << r.target;
}

TEST_F(ShareFlow, AChangeIsRefusedUntilTheGroupsRowsHaveLoaded) {
  struct Case {
    const char* name;
    bool fail;  // the rows' route answers an error object
  };
  for (const Case c : {Case{"Anna", true}, Case{"No such group", false}}) {
    // The setting outlasts a pass of the loop, so the second case passes 0 in place of 500 to have
    // the route answer normally. Its group is unknown to the cloud, which leaves the screen
    // without rows by another road.
    world->cloud().setFailure("GET", devsim::CloudShares::kGroupRowsRoute, c.fail ? 500 : 0,
                              R"({"message":"server error"})");
    auto settings = change(c.name);
    // Someone is ticked first, so that the refusal is due to the rows that never loaded and not to
    // an empty choice, which has a tip of its own.
    settings->didClickSelectButtonWithIndex({0, 0}, true);
    settings->saveButton()->click();
    EXPECT_EQ(settings->shownTips(), t("ShareSettingViewLanguage10")) << c.name;
    EXPECT_EQ(stack().topViewController(), settings.get()) << "the screen stays";
    // Takes the screen off the stack so that the next case starts from the same place.
    stack().popViewController(false);
  }
  // That nothing was sent can't be waited for, so a short pause gives a stray request time to
  // arrive before the log is read.
  platform::testing::quietFor(300);  // a hop over loopback would have arrived
  for (const auto& r : world->cloud().requests()) EXPECT_NE(r.method, "PUT") << r.target;
}

TEST_F(ShareFlow, ANewShareWhoseFriendsFailedSendsNobodyItNeverShowed) {
  world->cloud().setFailure("GET", devsim::CloudFriends::kFriendsRoute, 500,
                            R"({"message":"server error"})");
  // The screen is set up by hand because newShare waits for rows, and none will come.
  auto settings = std::make_shared<ShareSettingViewController>();
  settings->setDevModel(devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(
      QString::fromStdString(world->options().lanDeviceUid)));
  push(settings);
  ASSERT_TRUE(waitUntil([&] { return seen("GET", devsim::CloudFriends::kFriendsRoute) == 1; }));
  // The request being counted does not mean that its failure has been handled; draining the queue
  // and pausing give the screen time to react.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  platform::testing::quietFor(300);  // a hop over loopback would have arrived
  EXPECT_TRUE(settings->dataSource().empty());
  settings->saveButton()->click();
  // With no rows there is nobody to tick, so the save ends in the same tip as an empty choice.
  EXPECT_EQ(settings->shownTips(), t("ShareSettingViewLanguage14"));
  EXPECT_EQ(seen("POST", "/v1/api/device/app/share"), 0);
}

TEST_F(ShareFlow, ASecondPressWhileSavingSendsNothingMore) {
  // The 400 millisecond delay keeps the first request open while the second press is made.
  world->cloud().setDelay("POST", devsim::CloudShares::kCreateRoute, 400);
  auto settings = newShare("Back door");
  settings->didClickSelectButtonWithIndex({0, rowOf(*settings, "ben")}, true);
  settings->saveButton()->click();
  EXPECT_FALSE(settings->saveButton()->isEnabled());
  // A disabled button ignores clicks, so the handler is called directly to show that it also
  // refuses a second save by itself.
  settings->clickSaveButton();
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage11"); }));
  // Counted after the success tip, when a second request would have had the whole delay to show
  // up.
  EXPECT_EQ(seen("POST", "/v1/api/device/app/share"), 1);
}

TEST_F(ShareFlow, ASavesTransportErrorTipsAndLetsTheUserTryAgain) {
  // The connection is dropped without an answer, which has a different tip from a refusal by the
  // cloud and must not close the screen.
  world->cloud().setDropped("POST", devsim::CloudShares::kCreateRoute, true);
  auto settings = newShare("Back door");
  settings->didClickSelectButtonWithIndex({0, rowOf(*settings, "ben")}, true);
  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage12"); }));
  // The button was disabled for the save; if it stayed so after the error, the user could not try
  // again.
  ASSERT_TRUE(waitUntil([&] { return settings->saveButton()->isEnabled(); }));
  EXPECT_EQ(stack().topViewController(), settings.get());
  world->cloud().setDropped("POST", devsim::CloudShares::kCreateRoute, false);
  // Ben is not ticked again, so the second attempt succeeds only if the screen kept the choice.
  settings->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage11"); }));
}

TEST_F(ShareFlow, AllSharesTickTheDevicesMembersOnTheMainThread) {
  auto settings = newShare("Back door");
  // Added after the screen has loaded, so Ben's tick can't come from the first load and must be
  // the work of the call below.
  world->shares().add({demo.id,
                       "Ben",
                       devsim::CloudDevices::kSecondDoorbell,
                       {user("ben").id},
                       {"See_video"},
                       0,
                       0});
  settings->getShareToFriDeviceList();
  ASSERT_TRUE(waitUntil([&] { return seen("GET", devsim::CloudShares::kAllSharesRoute) == 1; }));
  // The row is looked up at every poll, and the tick is awaited because the request is counted
  // before its answer has been applied.
  ASSERT_TRUE(waitUntil(
      [&] { return settings->dataSource()[size_t(rowOf(*settings, "ben"))].isSelected; }));
  // Anna is not in the new group, so the answer must tick members by their ids and not every row.
  EXPECT_FALSE(settings->dataSource()[size_t(rowOf(*settings, "anna"))].isSelected);
}

}  // namespace
}  // namespace sharing

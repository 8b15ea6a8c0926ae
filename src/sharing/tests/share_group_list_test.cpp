// The share group list: fetching on every appearance, the rows' rename and delete by slide and
// by menu, and group names that only survive the trip when escaped.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/testing/window_mouse.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "platform/ui/text_field.h"
#include "sharing/open_share_groups.h"
#include "sharing/share_group_manager_view_controller.h"
#include "sharing/share_setting_view_controller.h"
#include "sharing_stage.h"

namespace sharing {
namespace {

using testing::t;
using testing::waitUntil;

// Opens the share group list on the stage's navigation stack, works its rows as a user would, and
// reads back the requests the simulated cloud has recorded. The helpers that go through `list`
// need open() to have run first. A group added to the cloud shows up only after the next fetch, so
// tests add groups before open() or before the list appears again.
class GroupList : public testing::SharingStage {
 protected:
  // Takes the request count before opening, so an earlier fetch cannot satisfy the wait. It
  // returns only when a new list request was seen, the refresh has ended and the view has finished
  // appearing, so the rows can be read or touched straight away.
  std::shared_ptr<ShareGroupManagerViewController> open() {
    const int before = listed();
    list = openShareGroupManager(stack());
    EXPECT_TRUE(waitUntil([&] {
      return listed() > before && !refreshing() &&
             list->appearance() == ui::ViewController::Appearance::Appeared;
    }));
    return list;
  }
  int listed() { return seen("GET", devsim::CloudShares::kGroupListRoute); }
  // A missing header counts as still refreshing, so a wait for the refresh to end also waits until
  // the header exists and never dereferences null.
  bool refreshing() { return !list->refreshHeader() || list->refreshHeader()->isRefreshing(); }
  QStringList names() const {
    QStringList out;
    for (const auto& row : list->dataSource()) out << row->group_name;
    return out;
  }
  // Each group is a section of its own with its single row at 0, in the order of the data source.
  // The result is -1 for a name that is not listed, which the tests also use as the sign that a
  // group is gone. Look it up again after a rename, delete or fetch instead of keeping it.
  int sectionOf(const QString& name) const { return int(names().indexOf(name)); }
  void addGroup(const std::string& name) {
    world->shares().add({demo.id,
                         name,
                         devsim::CloudDevices::kSecondDoorbell,
                         {user("ben").id},
                         {"See_video"},
                         0,
                         0});
  }

  // A finger's leftward slide over a row, through the window where the table watches for it.
  void slideOpen(int section) {
    namespace mouse = platform::testing::window_mouse;
    ui::TableView* table = list->groupTabelView();
    QWidget* viewport = table->viewport();
    // rectForRow answers in content coordinates, while the mouse events need viewport ones, so the
    // scroll offset is taken off: a row centred at y 150 with the table scrolled by 40 is touched
    // at y 110. Starting at x 300 leaves room for the 200 pixels to the left.
    const QPoint at(300, table->rectForRow({section, 0}).center().y() - table->contentOffset().y());
    mouse::press(viewport, at);
    platform::testing::fingerPause(16);
    // Ten moves of 20 pixels each, x going 280, 260 and so on down to 100, with a pause after
    // each. The multiplication comes before the division, so no step is lost to rounding.
    for (int i = 1; i <= 10; ++i) {
      mouse::move(viewport, at + QPoint(-200, 0) * i / 10, 16);
      platform::testing::fingerPause(16);
    }
    mouse::release(viewport, at + QPoint(-200, 0), 16);
    // An ASSERT in a helper returns from the helper only. The calling test is marked as failed but
    // runs on, so look at the first failure reported, not the last.
    ASSERT_EQ(table->indexPathForOpenRow(), (ui::IndexPath{section, 0}));
  }
  // Finds the button by its translated title among the table's visible row actions, so it works
  // only once a row is open. Without a match it returns null, which clickAction checks; the tests
  // that use the result directly rely on slideOpen having succeeded.
  ui::Button* actionButton(const char* key) {
    for (auto* b : list->groupTabelView()->findChildren<ui::Button*>("rowAction"))
      if (b->isVisible() && b->title() == t(key)) return b;
    return nullptr;
  }
  void clickAction(const char* key) {
    ui::Button* button = actionButton(key);
    ASSERT_TRUE(button) << key;
    platform::testing::window_mouse::click(button, QPoint(10, 10));
  }
  // The row's context menu, as a right-click opens it, and its entry `key`.
  void menuChoose(int section, const char* key) {
    auto* cell = list->groupTabelView()->cellForRow({section, 0});
    ASSERT_TRUE(cell);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 10),
                            cell->mapToGlobal(QPoint(30, 10)));
    // sendEvent returns only after the cell has handled the event, so the menu has to open without
    // blocking. A menu run in a nested loop would hold this call and the wait below would not be
    // reached.
    QCoreApplication::sendEvent(cell, &event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr;
    }));
    QStringList titles;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      titles << a->text();
      if (a->text() == t(key)) chosen = a;
    }
    // Compares the whole list, so an added, missing or reordered entry fails here even if the
    // wanted entry is still found.
    EXPECT_EQ(titles, (QStringList{t("ShareManagerLanguage2"), t("ShareManagerLanguage5")}));
    ASSERT_TRUE(chosen);
    // Triggering the action by code does not close the popup as a click would, hence the explicit
    // close. The wait after it keeps the next menuChoose from picking up this menu as the active
    // popup.
    chosen->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
  }
  // Null both when nothing is presented and when what is presented is not an alert. The rename
  // alert is looked up on the list itself, while takeTip looks on the window's root.
  ui::AlertController* renameAlert() {
    return dynamic_cast<ui::AlertController*>(list->presentedViewController());
  }
  // Types `name` into the open rename alert and confirms it.
  void renameTo(const QString& name) {
    ASSERT_TRUE(waitUntil([&] { return renameAlert() && renameAlert()->isViewLoaded(); }));
    ui::AlertController* alert = renameAlert();
    EXPECT_EQ(alert->title(), t("ShareManagerLanguage8"));
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "") << "the field opens empty";
    QTest::keyClicks(alert->textFields()[0], name);
    // Button 1 confirms and button 0 cancels.
    alert->buttonAt(1)->click();
  }
  // The tip alert the list shows over the window's root; closed after reading.
  QString takeTip() {
    ui::AlertController* tip = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      tip = dynamic_cast<ui::AlertController*>(
          window->rootViewController()->presentedViewController());
      // The tip has no text field, which tells it from the rename alert should that one be found
      // here. The message is copied before the click, because closing the alert may end its life,
      // and the final wait stops a second takeTip from reading the same tip again.
      return tip && tip->isViewLoaded() && tip->textFields().empty();
    }));
    if (!tip) return {};
    const QString message = tip->message();
    tip->buttonAt(0)->click();
    EXPECT_TRUE(
        waitUntil([&] { return !window->rootViewController()->presentedViewController(); }));
    return message;
  }

  std::shared_ptr<ShareGroupManagerViewController> list;
};

TEST_F(GroupList, RenameAndDeleteBySlideAndByMenu) {
  addGroup("Back");
  addGroup("Spare");
  open();
  // "Anna" is listed without being added here: the stage's cloud starts with that group.
  ASSERT_EQ(names(), (QStringList{"Anna", "Back", "Spare"}));

  slideOpen(sectionOf("Back"));
  EXPECT_EQ(actionButton("ShareManagerLanguage2")->backgroundColor(), QColor(Qt::red));
  EXPECT_NE(actionButton("ShareManagerLanguage5")->backgroundColor(), QColor(Qt::red));
  EXPECT_GT(actionButton("ShareManagerLanguage2")->x(), actionButton("ShareManagerLanguage5")->x())
      << "delete at the trailing edge";
  clickAction("ShareManagerLanguage5");
  renameTo("Back yard");
  ASSERT_EQ(takeTip(), t("ShareManagerLanguage10"));
  // The path names the group by its old name and the body holds the new name and nothing else.
  EXPECT_EQ(body(last("PUT", "/v1/api/device/share/app/Back")),
            QJsonObject({{"group_name", "Back yard"}}));
  EXPECT_EQ(names(), (QStringList{"Anna", "Back yard", "Spare"})) << "only that entry, no fetch";

  menuChoose(sectionOf("Spare"), "ShareManagerLanguage2");
  ASSERT_TRUE(waitUntil([&] { return names() == QStringList({"Anna", "Back yard"}); }));
  EXPECT_EQ(seen("DELETE", "/v1/api/device/delete/group/share/Spare"), 1);

  // The renamed record is the one the next rename names; its field opens empty again.
  menuChoose(sectionOf("Back yard"), "ShareManagerLanguage5");
  renameTo("Anna");
  EXPECT_EQ(takeTip(), t("ShareManagerLanguage9")) << "the cloud refuses a name in use";
  // Requests are recorded with their paths decoded, so the name is written here with its space
  // although the URL carries it as %20.
  EXPECT_EQ(seen("PUT", "/v1/api/device/share/app/Back yard"), 1);
  EXPECT_EQ(names(), (QStringList{"Anna", "Back yard"}));

  slideOpen(sectionOf("Back yard"));
  clickAction("ShareManagerLanguage2");
  ASSERT_TRUE(waitUntil([&] { return names() == QStringList({"Anna"}); }));
  // "Back yard" was the open row in section 1 and only section 0 is left, so the table must forget
  // the open row along with the section.
  EXPECT_FALSE(list->groupTabelView()->indexPathForOpenRow());
}

TEST_F(GroupList, AnEmptyNameIsRefusedAndAFailedDeleteIsSilent) {
  open();
  menuChoose(0, "ShareManagerLanguage5");
  renameTo("");
  EXPECT_EQ(takeTip(), t("ShareManagerLanguage9"));
  // The cancel button ends the rename without a request.
  menuChoose(0, "ShareManagerLanguage5");
  ASSERT_TRUE(waitUntil([&] { return renameAlert() && renameAlert()->isViewLoaded(); }));
  renameAlert()->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return !list->presentedViewController(); }));

  // The failure comes with status 200, so only the message in the body tells it from a success.
  world->cloud().setFailure("DELETE", devsim::CloudShares::kDeleteRoute, 200,
                            R"({"message":"group not found"})");
  menuChoose(0, "ShareManagerLanguage2");
  ASSERT_TRUE(
      waitUntil([&] { return seen("DELETE", "/v1/api/device/delete/group/share/Anna") == 1; }));
  // Nothing signals that a row was not removed. Once the request has been seen, the queue is
  // drained and a quiet spell waited out, so that a late removal or message would show in the
  // checks below.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  platform::testing::quietFor(300);  // a hop over loopback would have arrived
  EXPECT_EQ(names(), QStringList{"Anna"});
  EXPECT_FALSE(window->rootViewController()->presentedViewController()) << "no message";
  // No PUT in the whole test: the empty name was turned down before a request was made, and the
  // cancelled rename sent none either.
  for (const auto& r : world->cloud().requests()) EXPECT_NE(r.method, "PUT");
}

TEST_F(GroupList, NamesAndIdsArriveIntactInEveryPathAndQuery) {
  // Each name holds something with a meaning of its own in a URL or a list, or a letter outside
  // ASCII. "50%41" would arrive as "50A" if its percent sign were sent unescaped.
  const std::vector<std::string> awkward = {"Anna Ben", "Anna,Ben", "A&B", "x/y",
                                            "a#b",      "50%41",    "李",  "q?=1+2"};
  for (const auto& name : awkward) addGroup(name);
  open();
  for (const auto& name : awkward) {
    SCOPED_TRACE(name);
    const QString group = QString::fromStdString(name);
    const int section = sectionOf(group);
    ASSERT_GE(section, 0);
    tap(list->groupTabelView(), {section, 0});
    ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>(); }));
    auto* settings = top<ShareSettingViewController>();
    ASSERT_TRUE(waitUntil([&] { return settings->title() == "Back door"; }));
    ASSERT_TRUE(waitUntil([&] { return !settings->dataSource().empty(); }));
    EXPECT_EQ(last("GET", devsim::CloudShares::kGroupRowsRoute).query.at("group"), name);
    EXPECT_EQ(settings->shareSetModel()->friUidArr, QStringList{uid("ben")});
    settings->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return settings->shownTips() == t("ShareSettingViewLanguage9"); }));
    // Read before waiting for the return to the list: the list fetches again when it appears, and
    // that GET would then be the newest request.
    const auto change = world->cloud().requests().back();
    EXPECT_EQ(change.method, "PUT");
    EXPECT_EQ(change.params.at("name"), name);
    ASSERT_TRUE(waitUntil([&] { return stack().topViewController() == list.get(); }));
    ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));

    // Calls the controller directly, as the slide and menu paths have their own test. The refresh
    // has to be over by now, since a late reply would replace the records being indexed.
    list->modifyShareGroupNameWithModel(list->dataSource()[size_t(sectionOf(group))], group + "·");
    EXPECT_EQ(takeTip(), t("ShareManagerLanguage10"));
    EXPECT_EQ(world->cloud().requests().back().params.at("name"), name);
    list->deleteShareGroupWithModel(list->dataSource()[size_t(sectionOf(group + "·"))]);
    ASSERT_TRUE(waitUntil([&] { return sectionOf(group + "·") < 0; }));
    // The delete carries the new name, which shows that the rename also changed the record held by
    // the list.
    EXPECT_EQ(world->cloud().requests().back().params.at("name"), name + "·");
  }
  for (const auto& g : world->shares().groups()) EXPECT_EQ(g.name, "Anna");
}

// A group named ".." (a friend's name, say) would send its change, rename and delete, with the
// user's token, to the path above the group's: none goes out, and the user is told.
TEST_F(GroupList, AGroupNamedDotDotSendsNothingToAnotherPath) {
  addGroup("..");
  open();
  // Counted after the list has opened, so the loop at the end looks only at what this test's own
  // steps send.
  const size_t before = world->cloud().requests().size();
  tap(list->groupTabelView(), {sectionOf(".."), 0});
  ASSERT_TRUE(waitUntil([&] { return top<ShareSettingViewController>(); }));
  auto* settings = top<ShareSettingViewController>();
  ASSERT_TRUE(waitUntil([&] { return !settings->dataSource().empty(); }));
  EXPECT_EQ(last("GET", devsim::CloudShares::kGroupRowsRoute).query.at("group"), "..");
  settings->saveButton()->click();
  // Checked without a wait: the refusal is made locally, so the tip is set by the time click()
  // returns. No reply follows that could lead back to the list, so the test pops the view itself.
  EXPECT_EQ(settings->shownTips(), t("ShareSettingViewLanguage10"));
  EXPECT_TRUE(settings->saveButton()->isEnabled());
  stack().popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));

  list->modifyShareGroupNameWithModel(list->dataSource()[size_t(sectionOf(".."))], "Back");
  EXPECT_EQ(takeTip(), t("ShareManagerLanguage9"));
  list->deleteShareGroupWithModel(list->dataSource()[size_t(sectionOf(".."))]);
  EXPECT_EQ(takeTip(), t("ShareSettingViewLanguage10"));
  ASSERT_TRUE(platform::testing::drainMainQueue());
  platform::testing::quietFor(300);  // a hop over loopback would have arrived
  EXPECT_GE(sectionOf(".."), 0);
  const auto requests = world->cloud().requests();
  for (size_t i = before; i < requests.size(); ++i) EXPECT_EQ(requests[i].method, "GET");
}

TEST_F(GroupList, OnlyAParsedListReplacesTheGroupsAndEveryRefreshEnds) {
  addGroup("Back");
  open();
  ASSERT_EQ(names().size(), 2);
  struct Case {
    devsim::ShareListShape shape;
    bool replaces;
  };
  for (const Case c :
       {Case{devsim::ShareListShape::Broken, false}, Case{devsim::ShareListShape::NotArray, false},
        Case{devsim::ShareListShape::WrongMime, false},
        Case{devsim::ShareListShape::Nulls, true}}) {
    world->shares().setListShape(devsim::CloudShares::kGroupListRoute, c.shape);
    // Leaving and coming back fetches again.
    stack().pushViewController(std::make_shared<ui::ViewController>(), false);
    const int before = listed();
    stack().popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return listed() > before && !refreshing(); }));
    // The list held two groups before the first odd reply, so taking one of these for an empty
    // list would show as 0 here.
    EXPECT_EQ(names().size(), 2) << int(c.shape);
  }
  world->shares().setListShape(devsim::CloudShares::kGroupListRoute,
                               devsim::ShareListShape::Normal);
  world->shares().clear();
  stack().pushViewController(std::make_shared<ui::ViewController>(), false);
  stack().popViewController(false);
  // A well-formed empty list does clear the rows, unlike the malformed replies above.
  ASSERT_TRUE(waitUntil([&] { return names().isEmpty() && !refreshing(); })) << "an empty list";

  // Signed out: nothing is sent and the refresh still ends.
  account::UserLoginModel::shareManager().setToken(QString());
  const int before = listed();
  stack().pushViewController(std::make_shared<ui::ViewController>(), false);
  stack().popViewController(false);
  // With no request to count, the end of the refresh is the only thing to wait for. The count is
  // compared afterwards.
  ASSERT_TRUE(waitUntil([&] { return list->refreshHeader() && !refreshing(); }));
  EXPECT_EQ(listed(), before);

  // A dropped connection and an error object leave the list and end the refresh too.
  signIn(demo);
  addGroup("Back");
  stack().pushViewController(std::make_shared<ui::ViewController>(), false);
  stack().popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return names() == QStringList{"Back"}; }));
  // The first pass drops the connection; the second restores it and has the cloud reject the token
  // instead. A dropped request is still counted, so both passes can wait on listed().
  for (const bool drop : {true, false}) {
    world->cloud().setDropped("GET", devsim::CloudShares::kGroupListRoute, drop);
    if (!drop) world->accounts().setRejectTokens(true);
    const int n = listed();
    stack().pushViewController(std::make_shared<ui::ViewController>(), false);
    stack().popViewController(false);
    ASSERT_TRUE(waitUntil([&] { return listed() > n && !refreshing(); }));
    EXPECT_EQ(names(), QStringList{"Back"});
  }
  world->accounts().setRejectTokens(false);
}

}  // namespace
}  // namespace sharing

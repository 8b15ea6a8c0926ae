/*
 * Runs the device list as the first tab of a real tab, navigation and window stack against a
 * simulated cloud, and checks where its calls, row taps, notifications and launch pushes lead. The
 * live, alarm and push entries are recorders, so a test drives the list and then compares what the
 * recorders noted with the state of the stacks. show() ends after the first fetch, so failures,
 * shares and launch options meant for that fetch must be in place before it. Screen changes finish
 * on the main loop, which is why most results are awaited with waitUntil. The token and the
 * settings are shared by the whole process, and TearDown resets them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <utility>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_list_cache.h"
#include "devices/device_table_view_cell.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace devices {
namespace {

using platform::testing::waitUntil;
using Screen = std::shared_ptr<ui::ViewController>;

// A plain screen standing in for the live screen, recording what the list asks of it.
struct StandInLive : LiveScreenEntry {
  Screen screen;
  int made = 0;
  std::vector<DeviceModelPtr> shown;
  std::vector<DeviceModelPtr> switched;
  int backs = 0;
  // Set by a test to play a tapped banner. The next takeClickPushNoti() reports it and clears it.
  bool clickPushNoti = false;
  std::vector<std::pair<QString, QString>> banners;

  // Makes the screen on the first call and hands out the same one afterwards. The count in made
  // therefore stays at 1 however often the list opens the live view.
  Screen liveVC() override {
    if (!screen) {
      screen = std::make_shared<ui::ViewController>();
      ++made;
    }
    return screen;
  }
  // The null test matters before the first liveVC() call: screen is null then, and a null argument
  // would otherwise compare equal to it and pass for the live screen.
  bool isLiveVC(const ui::ViewController* s) const override { return s && s == screen.get(); }
  void setDevModel(const DeviceModelPtr& model) override { shown.push_back(model); }
  void switchDevModel(const DeviceModelPtr& model) override { switched.push_back(model); }
  // Counts the call, then really pops with a slide, so the list sees its stack change as it would
  // with a real live screen. The screen must be on a navigation stack at this point, as its
  // controller is used unchecked.
  void clickBaseBackButton() override {
    ++backs;
    screen->navigationController()->popViewController(true);
  }
  void showTopAlertView(const QString& title, const QString& detail) override {
    banners.emplace_back(title, detail);
  }
  bool takeClickPushNoti() override { return std::exchange(clickPushNoti, false); }
};

// Notes the root it is given and selects nothing itself, so a change of tab seen in a test is the
// list's own work. The pointers do not own the screens; the fixture does.
struct RecordingAlarms : AlarmNavigator {
  std::vector<ui::ViewController*> selected;
  void selectAlarmLogViewController(ui::ViewController* messagesRoot) override {
    selected.push_back(messagesRoot);
  }
};

// Keeps the launch pushes apart by entry point. The type reaches the door lock entry twice, in the
// payload and as an argument, and both must agree.
struct RecordingPushEvents : PushEvents {
  std::vector<int> doorLockTypes;
  int transfers = 0;
  void pushTypeDoorLockEvent(const QVariantMap& payload, DeviceEventType type) override {
    EXPECT_EQ(payload.value("type").toInt(), static_cast<int>(type));
    doorLockTypes.push_back(static_cast<int>(type));
  }
  void pushTypeTransferLive(const QVariantMap&) override { ++transfers; }
};

// The list as the Devices tab of a three-tab root in the key window, signed in as the demo
// user, with stand-ins behind its live, alarm and push entries.
class DeviceListTabs : public ::testing::Test {
 protected:
  // The token has to be there before show(), because loading the list already sends requests to
  // the cloud under it.
  void SetUp() override {
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  }
  void TearDown() override {
    // The screens are let go through the main queue. Until then the list goes on asking for its
    // devices, and the next test's cloud would hear it.
    const std::weak_ptr<ViewController> list = list_;
    // The window and the tab containers hold the list as well, so they are dropped before the
    // fixture's own pointer. The weak pointer then tells when the last owner has let go.
    window_.reset();
    tabs_.reset();
    devicesTab_.reset();
    list_.reset();
    EXPECT_TRUE(waitUntil([&] { return list.expired(); }));
    account::UserLoginModel::shareManager().setToken({});
    // These settings outlive the fixture. A launch entry left behind would be taken up by the
    // first fetch of the next test.
    defaults().remove("launchOptions");
    defaults().synchronize();
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // Builds the tree from the inside out and returns when the first refresh is over. A failed
  // ASSERT in here leaves this helper but not the test that called it.
  void show() {
    DeviceListEntries entries;
    entries.live = live_;
    entries.alarms = alarms_;
    entries.pushEvents = pushEvents_;
    list_ = std::make_shared<ViewController>(std::move(entries));
    devicesTab_ = std::make_shared<ui::NavigationController>(list_);
    messagesTab_ = std::make_shared<ui::NavigationController>(messagesRoot_);
    meTab_ = std::make_shared<ui::NavigationController>(meRoot_);
    tabs_ = std::make_shared<ui::TabBarController>();
    // This order fixes the indexes used throughout: 0 is the devices tab, 1 the messages tab and 2
    // the last one.
    tabs_->setViewControllers({devicesTab_, messagesTab_, meTab_});
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(tabs_);
    window_->makeKeyAndVisible();
    ASSERT_TRUE(waitUntil([&] { return list_->isViewLoaded(); }));
    waitForRefresh();
  }
  // Waits for the end of a refresh, not for its start: with none under way it returns at once, so
  // the refresh must have been started before.
  void waitForRefresh() {
    ASSERT_TRUE(waitUntil([&] { return !list_->refreshHeader()->isRefreshing(); }));
  }
  void refresh() {
    list_->beginRefreshing();
    waitForRefresh();
  }
  // Each device is a section of its own with a single row 0. Scrolling there first, without
  // animation, puts the row on screen before its cell is asked for.
  DeviceTableViewCell* row(int section) {
    list_->deviceTableView()->scrollToRow({section, 0}, ui::TableView::ScrollPosition::Top, false);
    return static_cast<DeviceTableViewCell*>(list_->deviceTableView()->cellForRow({section, 0}));
  }
  // Being on top of the stack is not enough, since that can hold while the slide still runs;
  // Appeared marks its end. The first test also guards the second: as long as no live screen
  // exists, the top screen differs from null and the null pointer is not followed.
  bool liveShown() {
    return devicesTab_->topViewController() == live_->screen.get() &&
           live_->screen->appearance() == ui::ViewController::Appearance::Appeared;
  }
  bool listShown() {
    return devicesTab_->topViewController() == list_.get() &&
           list_->appearance() == ui::ViewController::Appearance::Appeared;
  }
  // Presents from the tab controller, so the screen covers all tabs. It is kept in a member for
  // later comparison with the current screen.
  void present() {
    presented_ = std::make_shared<ui::ViewController>();
    tabs_->presentViewController(presented_, false);
    ASSERT_EQ(tabs_->presentedViewController(), presented_.get());
  }
  // Compares the whole path, so requests for other devices or other endpoints are not counted.
  int tokenRequestsFor(const QString& uid) {
    int n = 0;
    const std::string path = "/v1/api/user/device/all/" + uid.toStdString() + "/token";
    for (const auto& r : world_->cloud().requests()) n += r.path == path;
    return n;
  }
  // What the cloud was asked, in order: said when a count is off.
  std::string cloudRequests() {
    std::string all;
    for (const auto& r : world_->cloud().requests()) all += r.method + " " + r.target + "\n";
    return all;
  }

  // Declared first and so destroyed last: the simulated cloud outlives the screens and entries
  // declared below it.
  devsim::LocalWorld world_;
  std::shared_ptr<StandInLive> live_ = std::make_shared<StandInLive>();
  std::shared_ptr<RecordingAlarms> alarms_ = std::make_shared<RecordingAlarms>();
  std::shared_ptr<RecordingPushEvents> pushEvents_ = std::make_shared<RecordingPushEvents>();
  std::shared_ptr<ViewController> list_;
  Screen messagesRoot_ = std::make_shared<ui::ViewController>();
  Screen meRoot_ = std::make_shared<ui::ViewController>();
  Screen presented_;
  std::shared_ptr<ui::NavigationController> devicesTab_, messagesTab_, meTab_;
  std::shared_ptr<ui::TabBarController> tabs_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(DeviceListTabs, AnsweredCallOpensTheLiveViewOnTheDevicesTabFromAnywhere) {
  show();
  // The cases cover another tab, another tab under a presented screen, the devices tab under a
  // presented screen and the devices tab in plain view. Case {2, true}, for instance, has to end
  // on tab 0 with the presented screen gone.
  struct Case {
    int tab;
    bool presented;
  } cases[] = {{1, false}, {2, true}, {0, true}, {0, false}};
  for (const auto& c : cases) {
    tabs_->setSelectedIndex(c.tab);
    if (c.presented) present();
    auto caller = std::make_shared<DeviceModel>();
    caller->uuid = "PLLANDEV000000000001";
    caller->isCall = 1;
    // pushToLiveVC() takes no device and opens the one set here, so this call comes first. The
    // caller is a new record, not one from the list, and the same object must arrive at the live
    // screen.
    list_->setDevModel(caller);
    list_->pushToLiveVC();
    ASSERT_TRUE(waitUntil([&] { return liveShown() && !tabs_->presentedViewController(); }))
        << "from tab " << c.tab << ", presented " << c.presented;
    EXPECT_EQ(tabs_->selectedIndex(), 0);
    EXPECT_EQ(live_->shown.back(), caller);
    devicesTab_->popViewController(false);
  }
  EXPECT_EQ(live_->made, 1) << "one live screen, reused";
}

TEST_F(DeviceListTabs, ALiveScreenOnTheStackIsOnlyUncoveredNotPushedAgain) {
  show();
  list_->setDevModel(list_->dataSource()[0]);
  list_->pushToLiveVC();
  ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
  tabs_->setSelectedIndex(2);
  present();
  // A different device than the one being shown: were the live screen pushed or set up again,
  // shown would grow to 2.
  list_->setDevModel(list_->dataSource()[1]);
  list_->pushToLiveVC();
  ASSERT_TRUE(waitUntil([&] { return !tabs_->presentedViewController(); }));
  EXPECT_EQ(tabs_->selectedIndex(), 0);
  // The list and one live screen; a second push would make it 3.
  EXPECT_EQ(devicesTab_->viewControllers().size(), 2u);
  EXPECT_EQ(live_->shown.size(), 1u) << "the running live view keeps its device";
}

TEST_F(DeviceListTabs, ShowingADeviceLivePushesTheLiveScreenOrUncoversAndTurnsTheOneOnTheStack) {
  show();
  struct Case {
    const char* where;  // of the live screen when the device is asked for
    bool pushed;        // a new push with the device, else a turn of the screen on the stack
  } cases[] = {{"off the stack", true},
               {"in front", false},
               {"under a pushed screen", false},
               {"under a screen, on another tab, a screen presented", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string where = c.where;
    // The screen is opened with device 1 and later asked for device 0, so a turn to the wanted
    // device can be told from no change at all.
    if (where != "off the stack") {
      list_->setDevModel(list_->dataSource()[1]);
      list_->pushToLiveVC();
      ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
    }
    // Matches both of the last two cases. Waiting until the live screen is no longer in front
    // makes sure that it really is covered before the request.
    if (where.starts_with("under a")) {
      devicesTab_->pushViewController(std::make_shared<ui::ViewController>(), false);
      ASSERT_TRUE(waitUntil([&] { return !liveShown(); }));
    }
    if (where.find("another tab") != std::string::npos) {
      tabs_->setSelectedIndex(2);
      present();
    }
    // Opening the screen for the setup has already added device 1 to shown. Clearing leaves just
    // what showLiveView() causes.
    live_->shown.clear();
    live_->switched.clear();
    const DeviceModelPtr wanted = list_->dataSource()[0];
    list_->showLiveView(wanted);
    ASSERT_TRUE(waitUntil([&] { return liveShown() && !tabs_->presentedViewController(); }));
    EXPECT_EQ(tabs_->selectedIndex(), 0);
    // The list and the live screen. In the covered cases the stack had three screens, so the
    // covering one must have been taken off.
    EXPECT_EQ(devicesTab_->viewControllers().size(), 2u);
    EXPECT_EQ(list_->devModel(), wanted);
    EXPECT_EQ(live_->shown,
              c.pushed ? std::vector<DeviceModelPtr>{wanted} : std::vector<DeviceModelPtr>{});
    EXPECT_EQ(live_->switched,
              c.pushed ? std::vector<DeviceModelPtr>{} : std::vector<DeviceModelPtr>{wanted});
    // The next case sets up its own stack and expects to start from the list alone.
    devicesTab_->popToRootViewController(false);
    ASSERT_TRUE(waitUntil([&] { return listShown(); }));
  }
  EXPECT_EQ(live_->made, 1);
}

TEST_F(DeviceListTabs, RowTapsWhileOpeningAreIgnoredAndOpenAgainAfterComingBack) {
  show();
  // Marks the record as a call on purpose, so that the 0 found further down shows that opening
  // from a row clears the mark.
  list_->dataSource()[0]->isCall = 1;
  row(0)->tapThumbImageView();
  // Comes while the first tap is still opening the live view. It must not add a second device, so
  // shown holds device 0 alone.
  row(1)->tapThumbImageView();
  ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
  EXPECT_TRUE(tabs_->isTabBarHidden()) << "the live view fills the window";
  // Calls the list's tap handler directly, as the row is now covered. With the live view in front
  // this tap must be dropped too.
  list_->clickThumbImageViewWithIndex(1);
  ASSERT_EQ(live_->shown.size(), 1u);
  EXPECT_EQ(live_->shown[0], list_->dataSource()[0]);
  EXPECT_EQ(live_->shown[0]->isCall, 0) << "a row opens no call";

  devicesTab_->popViewController(true);
  // Taps count again once the list has fully come back, so the test waits for that before tapping
  // row 1, which brings shown to 2.
  ASSERT_TRUE(waitUntil([&] { return listShown(); }));
  EXPECT_FALSE(tabs_->isTabBarHidden());
  row(1)->tapThumbImageView();
  ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
  ASSERT_EQ(live_->shown.size(), 2u);
  EXPECT_EQ(live_->shown[1], list_->dataSource()[1]);
  EXPECT_EQ(live_->made, 1);
}

TEST_F(DeviceListTabs, TheAlarmListFromEachTab) {
  show();
  struct Case {
    int tab;
    int pushed;  // screens over the tab's root
    bool live;   // the live view in front
  } cases[] = {{0, 2, false}, {0, 0, true}, {2, 1, false}, {1, 0, false}};
  for (const auto& c : cases) {
    tabs_->setSelectedIndex(c.tab);
    // The cast holds because show() puts a navigation controller in each tab. It is taken before
    // the call, which changes the selected tab.
    auto* stack = static_cast<ui::NavigationController*>(tabs_->selectedViewController());
    std::vector<Screen> pushed;
    for (int i = 0; i < c.pushed; ++i) {
      pushed.push_back(std::make_shared<ui::ViewController>());
      stack->pushViewController(pushed.back(), false);
    }
    if (c.live) {
      list_->setDevModel(list_->dataSource()[0]);
      list_->pushToLiveVC();
      ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
    }
    // The recorders keep counting across the cases, so each case is measured against the counts at
    // its start.
    const int backs = live_->backs;
    const size_t selections = alarms_->selected.size();
    list_->gotoAlarmLogViewController();
    // Whatever was pushed over the tab's root is gone at once, without a slide.
    EXPECT_EQ(stack->viewControllers().size(), 1u) << c.tab;
    for (const auto& s : pushed)
      EXPECT_EQ(s->appearance(), ui::ViewController::Appearance::Disappeared) << c.tab;
    // A live view in front is left through its own back button, once. Ordinary pushed screens must
    // not trigger that.
    EXPECT_EQ(live_->backs, backs + (c.live ? 1 : 0)) << c.tab;
    EXPECT_EQ(tabs_->selectedIndex(), 1) << c.tab;
    // One selection per call, also in the last case, where the messages tab is already in front
    // with nothing pushed.
    ASSERT_EQ(alarms_->selected.size(), selections + 1) << c.tab;
    EXPECT_EQ(alarms_->selected.back(), messagesRoot_.get());
  }

  // The notifications lead there too; a local notification only when it is a call's.
  auto& center = platform::NotificationCenter::defaultCenter();
  tabs_->setSelectedIndex(0);
  const size_t selections = alarms_->selected.size();
  // Of these two posts just the call's may add a selection: the count is to rise by one here and
  // by two after the next post.
  center.post("didReceiveLocalNotification", nullptr, {{"type", "other"}});
  center.post("didReceiveLocalNotification", nullptr, {{"type", "localCallPush"}});
  ASSERT_TRUE(waitUntil([&] { return alarms_->selected.size() == selections + 1; }));
  center.post("GotoAlarmLogViewControllerNotification");
  ASSERT_TRUE(waitUntil([&] { return alarms_->selected.size() == selections + 2; }));
  EXPECT_EQ(tabs_->selectedIndex(), 1);
}

TEST_F(DeviceListTabs, LeavingTheLiveViewByItsBannerGoesToTheAlarmList) {
  show();
  list_->setDevModel(list_->dataSource()[0]);
  list_->pushToLiveVC();
  ASSERT_TRUE(waitUntil([&] { return liveShown(); }));
  // With the live view in front the list passes the text on to it as a banner and returns true.
  // After the live view is left, the same call returns false and adds no banner.
  EXPECT_TRUE(list_->shouldByLiveVCProcess("Front door", "Someone rang"));
  ASSERT_EQ(live_->banners.size(), 1u);
  EXPECT_EQ(live_->banners[0].second, "Someone rang");

  // Must be set before the pop, because the list asks for the flag on the way back and then goes
  // on to the alarm list.
  live_->clickPushNoti = true;
  devicesTab_->popViewController(true);
  ASSERT_TRUE(waitUntil([&] { return alarms_->selected.size() == 1; }));
  EXPECT_EQ(tabs_->selectedIndex(), 1);
  EXPECT_FALSE(list_->shouldByLiveVCProcess("Front door", "Someone rang"));
  EXPECT_EQ(live_->banners.size(), 1u);
}

TEST_F(DeviceListTabs, LaunchPushesByType) {
  show();
  // Type 0 leads to the alarm list, 5 and 6 to the door lock entry, 100 to the transfer entry, and
  // 3, 20 and 200 to none of them.
  struct Case {
    int type;
    bool alarms;
    std::vector<int> doorLock;
    int transfers;
  } cases[] = {{0, true, {}, 0},  {5, false, {5}, 0}, {6, false, {6}, 0}, {100, false, {}, 1},
               {3, false, {}, 0}, {20, false, {}, 0}, {200, false, {}, 0}};
  for (const auto& c : cases) {
    // Empties the recorders for each case. After the loop, selected therefore speaks for the last
    // case and for any late arrival from those before it.
    pushEvents_->doorLockTypes.clear();
    pushEvents_->transfers = 0;
    alarms_->selected.clear();
    tabs_->setSelectedIndex(0);
    defaults().setDictionary("launchOptions", {{"type", c.type}, {"uid", "PLLOCK00000000000001"}});
    refresh();
    // The entry is used up by the refresh whatever its type, including the types that lead
    // nowhere.
    EXPECT_FALSE(defaults().contains("launchOptions")) << c.type;
    EXPECT_EQ(pushEvents_->doorLockTypes, c.doorLock) << c.type;
    EXPECT_EQ(pushEvents_->transfers, c.transfers) << c.type;
    if (c.alarms) {
      ASSERT_TRUE(waitUntil([&] { return alarms_->selected.size() == 1; })) << c.type;
      EXPECT_EQ(tabs_->selectedIndex(), 1);
    }
  }
  // The other types ask for no token that could lead to the alarm list later: a token reply
  // over loopback takes far less than this.
  platform::testing::quietFor(300);
  EXPECT_TRUE(alarms_->selected.empty());
  EXPECT_EQ(tabs_->selectedIndex(), 0);
}

TEST_F(DeviceListTabs, LaunchAlarmOfADeviceNotInTheListAsksItsTokenThenOpensTheAlarmList) {
  // The shared list fails and no list of an earlier run is kept, so the neighbour's camera is in
  // no list the app holds.
  DeviceListCache::flush();
  // The flush comes first; in the other order a late write could put the file back.
  QFile::remove(DeviceListCache::path());
  const QString uid = "PLCAM000000000000002";
  world_->cloud().setFailure("GET", "/v1/api/device/share/app", 500, R"({"message":"busy"})");
  // Both the failing shared list and the launch entry are set before show(), since its first fetch
  // is the one that handles the push.
  defaults().setDictionary("launchOptions", {{"type", 0}, {"uid", uid}});
  show();
  EXPECT_EQ(GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid), nullptr);
  ASSERT_TRUE(waitUntil([&] { return alarms_->selected.size() == 1; }));
  // The device is unknown to the app, so its token has to be fetched before the alarm list opens,
  // and just once.
  EXPECT_EQ(tokenRequestsFor(uid), 1) << cloudRequests();
  EXPECT_EQ(tabs_->selectedIndex(), 1);
  EXPECT_EQ(GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid), nullptr)
      << "the fresh record stays out of the registry";
}

TEST_F(DeviceListTabs, ALaunchPushWaitsForTheFirstFetchThatGivesAList) {
  defaults().setDictionary("launchOptions", {{"type", 100}, {"uid", "PLLANDEV000000000001"}});
  // Here the user's own devices fail to load, and the launch entry must stay in the settings
  // untouched until a later refresh brings a list.
  world_->cloud().setFailure("GET", "/v1/api/user/device", 500, R"({"message":"busy"})");
  show();
  EXPECT_TRUE(defaults().contains("launchOptions"));
  EXPECT_EQ(pushEvents_->transfers, 0);
  // Status 0 lifts the failure, so the next refresh succeeds and hands the push over.
  world_->cloud().setFailure("GET", "/v1/api/user/device", 0);
  refresh();
  EXPECT_FALSE(defaults().contains("launchOptions"));
  EXPECT_EQ(pushEvents_->transfers, 1);
  refresh();
  EXPECT_EQ(pushEvents_->transfers, 1) << "handled once";
}

TEST_F(DeviceListTabs, ADeletedDeviceLosesItsFirstRowAndItsRegistryRecord) {
  const int64_t demo = world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  // Shares the user's own lock with the user, so one uid fills two rows: the own one at index 1
  // and a shared one further down.
  world_->cloudDevices().share({"PLLOCK00000000000001", demo, "Lock again", "See_video"});
  show();
  const QString lock = "PLLOCK00000000000001";
  const size_t rows = list_->dataSource().size();
  list_->deleteDeviceSuccessWithUid(lock);
  ASSERT_EQ(list_->dataSource().size(), rows - 1);
  // The table must have dropped its section along with the data, or its rows and dataSource()
  // would no longer match.
  EXPECT_EQ(list_->deviceTableView()->numberOfSections(), static_cast<int>(rows - 1));
  EXPECT_EQ(GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(lock), nullptr);
  int left = 0;
  for (const auto& m : list_->dataSource()) left += m->uuid == lock;
  EXPECT_EQ(left, 1) << "a later row of the same device stays";
  // The lock stood at index 1 and "Living room" at index 2. After the removal the latter has moved
  // up.
  EXPECT_EQ(row(1)->devNameLabel()->text(), "Living room");
}

TEST_F(DeviceListTabs, ADelayedTipIsAnAlertWithOneClosingButton) {
  show();
  // With a screen presented, the tip has to appear over that screen and not over the covered list.
  present();
  list_->delayTipsWithInfo("Try again later");
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // Gives null while the current screen is not an alert, so the wait goes on until the tip is up
    // and has finished appearing.
    alert = dynamic_cast<ui::AlertController*>(ui::currentViewController());
    return alert && alert->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  EXPECT_TRUE(alert->title().isEmpty());
  EXPECT_EQ(alert->message(), "Try again later");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0].title, platform::Strings::get("ConfigViewLanguage31"));
  alert->buttonAt(0)->click();
  // Closing the tip brings back the presented screen, which must not be dismissed with it.
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == presented_.get(); }));
}

}  // namespace
}  // namespace devices

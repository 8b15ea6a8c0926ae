/*
 * Shows the device list in a window against a simulated cloud and checks what a user sees: rows,
 * alarm switches, the empty text and the status view for a failed fetch. Input comes as mouse
 * clicks on the controls or as posted notifications, and results are read from the widgets and
 * from the requests the cloud received. show() returns after the first fetch, so cloud data and
 * failures meant for it are set up earlier. The tests of the table cell at the end need neither
 * the list nor the cloud.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QFile>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_list_cache.h"
#include "devices/device_table_view_cell.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/switch.h"
#include "platform/ui/window.h"

namespace devices {
namespace device_list_screen_test {

using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

// The list screen in a phone-sized window against a simulated cloud, signed in as the demo user.
class DeviceListScreen : public ::testing::Test {
 protected:
  void SetUp() override { signInAs(devsim::CloudAccounts::kDemoUser); }
  void TearDown() override {
    // Let go through the main queue: until then the list would still answer notifications and
    // ask for its devices, heard by the next test's cloud.
    const std::weak_ptr<ViewController> list = list_;
    // The window holds the list through its navigation controller, so it goes first. The list can
    // expire once both owners are gone.
    window_.reset();
    list_.reset();
    EXPECT_TRUE(waitUntil([&] { return list.expired(); }));
    account::UserLoginModel::shareManager().setToken({});
  }

  // Changes the token and nothing else. A list already on screen learns of the new user through
  // the userReLoginSuccess notification, which the test posts itself.
  void signInAs(const char* user) {
    account::UserLoginModel::shareManager().setToken(
        QString::fromStdString(world_->accounts().userNamed(user)->token));
  }
  // May be called again within a test: the new list and window replace the former ones, which
  // plays a fresh run of the app with whatever is kept on disk.
  void show(DeviceListEntries entries = {}) {
    list_ = std::make_shared<ViewController>(std::move(entries));
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(std::make_shared<ui::NavigationController>(list_));
    window_->show();
    ASSERT_TRUE(waitUntil([&] { return list_->isViewLoaded(); }, 20000));
    waitForRefresh();
  }
  // Returns at once when no refresh is under way, so a test that triggers one by notification
  // first waits for it to begin.
  void waitForRefresh() {
    ASSERT_TRUE(waitUntil([&] { return !list_->refreshHeader()->isRefreshing(); }, 20000));
  }
  // Scrolls the section into view before asking for its cell, as each device has its own section
  // with one row.
  DeviceTableViewCell* row(int section) {
    list_->deviceTableView()->scrollToRow({section, 0}, ui::TableView::ScrollPosition::Top, false);
    return static_cast<DeviceTableViewCell*>(list_->deviceTableView()->cellForRow({section, 0}));
  }
  // Reads the labels and not the data, so it proves what is on screen. Rows are visited from top
  // to bottom, which leaves the table scrolled towards the end.
  std::vector<QString> names() {
    std::vector<QString> out;
    for (int s = 0; s < list_->deviceTableView()->numberOfSections(); ++s)
      out.push_back(row(s)->devNameLabel()->text());
    return out;
  }

  // Matches the method and the whole path. A request for a single device, with its id after the
  // path, is not counted as one for the list.
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    for (const auto& r : world_->cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }

  // Declared before the window and the list, so it is destroyed after them.
  devsim::LocalWorld world_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ViewController> list_;
};

struct CountingPushBinding : PushBinding {
  int calls = 0;
  void bindPush() override { ++calls; }
};

struct RecordingPushEvents : PushEvents {
  std::vector<QVariantMap> payloads;
  void handlePushEvents(const QVariantMap& payload) override { payloads.push_back(payload); }
};

TEST_F(DeviceListScreen, OwnRowsThenSharedWithSwitchOnlyWhenPermitted) {
  const int64_t demo = world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  // Gives the user an eighth row with the right to see video but not to get alarms. It comes after
  // the seven rows of the account and is the one without a switch.
  world_->cloudDevices().share({"PLLOCK00000000000001", demo, "No alarm rights", "See_video"});
  show();
  EXPECT_EQ(names(), (std::vector<QString>{"Front door", "Garden gate lock", "Living room",
                                           "Back door", "Neighbour's street", "Neighbour's porch",
                                           "Neighbour's side gate", "No alarm rights"}));
  EXPECT_FALSE(list_->desLabel()->isVisible());
  for (int s = 0; s < 7; ++s) EXPECT_TRUE(row(s)->isSwitchShown()) << s;
  EXPECT_FALSE(row(7)->isSwitchShown());
}

TEST_F(DeviceListScreen, RefusedSwitchGoesBackAndAcceptedOneStays) {
  show();
  DeviceTableViewCell* cell = row(0);
  ASSERT_TRUE(cell->switchBtn()->isOn());
  // The request succeeds as HTTP, with status 200, but the body says error. The list has to read
  // the reply to notice the refusal.
  world_->cloud().setFailure("PUT", "/v1/api/user/device/{device_id}", 200,
                             R"({"message":"error"})");
  mouse::click(cell->switchBtn());
  // The switch turns at the click, before the cloud has answered. The refusal then turns it back
  // on.
  EXPECT_FALSE(cell->switchBtn()->isOn());
  ASSERT_TRUE(waitUntil([&] { return row(0)->switchBtn()->isOn(); }, 20000));
  world_->cloud().setFailure("PUT", "/v1/api/user/device/{device_id}", 0);
  mouse::click(row(0)->switchBtn());
  // Waits on the record, not on the switch: the switch is already off from the click, while the
  // record changes when the cloud accepts.
  ASSERT_TRUE(waitUntil([&] { return !list_->dataSource()[0]->is_Push; }, 20000));
  EXPECT_FALSE(row(0)->switchBtn()->isOn());
}

TEST_F(DeviceListScreen, EmptyAccountShowsTheEmptyText) {
  world_->cloudDevices().clear(world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id);
  show();
  EXPECT_EQ(list_->deviceTableView()->numberOfSections(), 0);
  EXPECT_TRUE(list_->desLabel()->isVisible());
}

TEST_F(DeviceListScreen, WithTheCloudDownTheReasonAndTheKeptListShowUntilARetryWorks) {
  // The configuration is shared by the process, so the working values are kept here and put back
  // before each retry.
  const platform::ConfigValues inReach = platform::Config::get();
  platform::ConfigValues down = inReach;
  // Points the app at a local port where no server is expected, so requests fail to connect and
  // get no reply at all.
  down.cloudBaseUrl = "https://127.0.0.1:1/v1/api/";
  account::UserLoginModel::shareManager().setUser_id(
      world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id);
  const std::vector<QString> all{
      "Front door",         "Garden gate lock",  "Living room",          "Back door",
      "Neighbour's street", "Neighbour's porch", "Neighbour's side gate"};
  struct Case {
    const char* name;
    bool kept;  // a list of an earlier run is on disk
  };
  for (const Case c : {Case{"nothing kept", false}, Case{"kept list", true}}) {
    SCOPED_TRACE(c.name);
    DeviceListCache::flush();
    // Each case starts with no list on disk. The kept case then writes its own by a first run that
    // reaches the cloud.
    QFile::remove(DeviceListCache::path());
    if (c.kept) show();  // an earlier run that reached the cloud
    platform::Config::set(down);
    show();
    DeviceListStatusView* status = list_->statusView();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->reasonLabel()->text(), platform::Strings::get("CloudErrorNoConnection"));
    // The note on the list's age belongs to kept rows, so with nothing kept it stays hidden
    // although the reason is shown.
    EXPECT_EQ(status->staleLabel()->isVisible(), c.kept);
    // Not an empty account: the first-run text stays hidden.
    EXPECT_FALSE(list_->desLabel()->isVisible());
    EXPECT_EQ(names(), c.kept ? all : std::vector<QString>{});
    // The status view pushes the table down instead of covering its first rows. Once it hides, the
    // table is back at 0.
    EXPECT_GE(list_->deviceTableView()->y(), status->geometry().bottom());

    // The cloud must be in reach again before the click, because the retry fetches with the
    // configuration in force.
    platform::Config::set(inReach);
    mouse::click(status->retryButton());
    ASSERT_TRUE(waitUntil([&] { return !status->isVisible(); }));
    waitForRefresh();
    EXPECT_EQ(names(), all);
    EXPECT_EQ(list_->deviceTableView()->y(), 0);
  }
}

TEST_F(DeviceListScreen, OwnDevicesTheCloudFailsToListStayFromTheKeptListMarkedNotCurrent) {
  account::UserLoginModel::shareManager().setUser_id(
      world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id);
  DeviceListCache::flush();
  QFile::remove(DeviceListCache::path());
  show();  // an earlier run that got the whole list
  const std::vector<QString> all = names();
  // Stops here if the first run did not give the full list; otherwise the later comparison could
  // pass with two lists that are equally short.
  ASSERT_EQ(all.size(), 7u);
  // Just the user's own devices fail, while the shared ones still load. The four own rows must
  // come from the kept list, and the reply, an HTML page, counts as a bad one and not as a lost
  // connection.
  world_->cloud().setFailure("GET", "/v1/api/user/device", 500, "<html>busy</html>", "text/html");
  show();
  EXPECT_EQ(names(), all);
  DeviceListStatusView* status = list_->statusView();
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->reasonLabel()->text(), platform::Strings::get("CloudErrorBadReply"));
  EXPECT_TRUE(status->staleLabel()->isVisible());
  // Compares the text up to the first percent sign of the template. What follows is filled in at
  // run time and is not known here.
  EXPECT_TRUE(status->staleLabel()->text().startsWith(
      platform::Strings::get("DeviceListNotCurrent").section(QLatin1Char('%'), 0, 0)));
}

TEST_F(DeviceListScreen, NewSignInShowsOnlyTheNewUsersDevices) {
  show();
  EXPECT_EQ(list_->dataSource().size(), 7u);
  signInAs(devsim::CloudDevices::kNeighbourUser);
  platform::NotificationCenter::defaultCenter().post("userReLoginSuccess");
  // The notification is handled a little later. Without this wait the next call could find the
  // header idle and return before the new user's fetch has begun.
  ASSERT_TRUE(waitUntil([&] { return list_->refreshHeader()->isRefreshing(); }, 20000));
  waitForRefresh();
  EXPECT_EQ(names(), (std::vector<QString>{"Street camera", "Porch", "Side gate"}));
}

TEST_F(DeviceListScreen, PushTokensGoUpAtSetUpAndAfterEveryNewSignIn) {
  auto binding = std::make_shared<CountingPushBinding>();
  DeviceListEntries entries;
  entries.push = binding;
  show(entries);
  // One call from setting up the list, and a second after the new sign-in. The binding is shared
  // with the list, so the test can read its count directly.
  EXPECT_EQ(binding->calls, 1);
  platform::NotificationCenter::defaultCenter().post("userReLoginSuccess");
  ASSERT_TRUE(waitUntil([&] { return binding->calls == 2; }, 20000));
  waitForRefresh();
}

TEST_F(DeviceListScreen, RemotePushesGoToThePushHandler) {
  auto events = std::make_shared<RecordingPushEvents>();
  DeviceListEntries entries;
  entries.pushEvents = events;
  show(entries);
  platform::NotificationCenter::defaultCenter().post("didReceiveRemoteNotification", nullptr,
                                                     {{"type", 3}, {"uid", "PLCAM"}});
  ASSERT_TRUE(waitUntil([&] { return events->payloads.size() == 1; }, 20000));
  EXPECT_EQ(events->payloads[0].value("type").toInt(), 3);
}

TEST_F(DeviceListScreen, AConfiguredDeviceIsAddedThenTheListRefreshes) {
  show();
  // Taken after the first fetch, so that later fetches can be told from it.
  const int fetches = requestsTo("GET", "/v1/api/user/device");
  auto& center = platform::NotificationCenter::defaultCenter();
  // A uid that is not 20 characters long is refused before anything is sent.
  center.post("netWorkConfigurationSuccess", nullptr, {{"uid", "PLSHORT"}});
  // A failed add-device request is no success: no refresh follows.
  world_->cloud().setFailure("POST", "/v1/api/user/device", 502, "<html>bad gateway</html>");
  center.post("netWorkConfigurationSuccess", nullptr, {{"uid", "PLNEW000000000000001"}});
  // Exactly one request also shows that the short uid before it sent none.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", "/v1/api/user/device") == 1; }, 20000));
  // The 502 comes back and is handled over loopback well within this; no fetch may follow.
  platform::testing::quietFor(300);
  EXPECT_EQ(requestsTo("GET", "/v1/api/user/device"), fetches);

  world_->cloud().setFailure("POST", "/v1/api/user/device", 0);
  int registered = 0;
  center.addObserver(this, "registerDeviceSuccess", [&](const auto&) { ++registered; });
  center.post("netWorkConfigurationSuccess", nullptr, {{"uid", "PLNEW000000000000001"}});
  // One more fetch than at the start: the device accepted this time brings a refresh, the refused
  // one did not.
  ASSERT_TRUE(
      waitUntil([&] { return requestsTo("GET", "/v1/api/user/device") == fetches + 1; }, 20000));
  EXPECT_EQ(registered, 1);
  // The failed request and the accepted one.
  EXPECT_EQ(requestsTo("POST", "/v1/api/user/device"), 2);
  center.removeObserver(this);
}

}  // namespace device_list_screen_test
}  // namespace devices

namespace devices {
namespace device_list_screen_test {

TEST(DeviceTableViewCell, SwitchVisibilityAndEmptyRecord) {
  // An own device shows the switch whatever its alarm right. A shared one shows it with the right
  // and hides it without.
  struct Case {
    bool isShare, isAlarmPush, shown;
  } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
  // One cell serves all cases, as a reused table cell would, so each refresh must overwrite what
  // the last one left.
  DeviceTableViewCell cell;
  for (const auto& c : cases) {
    auto model = std::make_shared<DeviceModel>();
    model->name = "Gate";
    model->is_Push = true;
    model->isShare = c.isShare;
    model->isAlarm_push = c.isAlarmPush;
    cell.refreshUIWithModel(model, 3);
    EXPECT_EQ(cell.isSwitchShown(), c.shown);
    EXPECT_TRUE(cell.switchBtn()->isOn());
    EXPECT_EQ(cell.index(), 3);
  }
  // The case before left the switch hidden and on. A null record must clear the name, turn the
  // switch off and show it again.
  cell.refreshUIWithModel(nullptr, 0);
  EXPECT_TRUE(cell.devNameLabel()->text().isEmpty());
  EXPECT_FALSE(cell.switchBtn()->isOn());
  EXPECT_TRUE(cell.isSwitchShown());
  // Without a delegate every tap is ignored.
  cell.tapThumbImageView();
  cell.resize(375, 80);
  // The cell needs a size and must be visible for a mouse click to reach its button.
  cell.show();
  mouse::click(cell.settingButton());
}

// The marquee moves the label left by the offset and back, at a pace set by how much of the
// text is hidden; a new one starts from where the label stands at rest.
TEST(DeviceTableViewCell, MarqueeScrollsTheHiddenPartAndBack) {
  // No offset, a negative one or no visible width gives no marquee. Otherwise the time grows with
  // the hidden part, though not in step with it: an offset of 50 over a width of 100 takes 7500 ms
  // one way, and 300 over 100 takes 20000 ms.
  struct Case {
    qreal offsetX, visibleWidth;
    int oneWayMs;  // 0: no marquee
  } cases[] = {
      {0, 100, 0}, {-20, 100, 0}, {50, 0, 0}, {50, 100, 7500}, {300, 100, 20000},
  };
  QWidget bar;
  // The parent widget owns the label and deletes it. The label rests at x 16, from which all
  // positions below are counted.
  auto* label = new ui::Label("Neighbour's side gate by the garage", &bar);
  label->move(16, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 of %2").arg(c.offsetX).arg(c.visibleWidth).toStdString());
    QAbstractAnimation* marquee =
        DeviceTableViewCell::animateMarqueeLabel(label, c.offsetX, c.visibleWidth);
    if (!c.oneWayMs) {
      EXPECT_EQ(marquee, nullptr);
      continue;
    }
    ASSERT_TRUE(marquee);
    EXPECT_EQ(marquee->loopCount(), -1) << "over and over";
    EXPECT_EQ(marquee->state(), QAbstractAnimation::Running);
    // For offset 50 and 7500 ms one way, the label is at 16 at the start, at -9 after 3750 ms, at
    // -34 after 7500 ms, at -9 again after 11250 ms and back at 16 after 15000 ms.
    const struct {
      int atMs;
      int x;
    } path[] = {{0, 16},
                {c.oneWayMs / 2, 16 - qRound(c.offsetX / 2)},
                {c.oneWayMs, 16 - qRound(c.offsetX)},
                {c.oneWayMs * 3 / 2, 16 - qRound(c.offsetX / 2)},
                {c.oneWayMs * 2, 16}};  // the second round starts where the first did
    for (const auto& step : path) {
      // Sets the animation to a given moment directly, so the test does not wait for seconds to
      // pass.
      marquee->setCurrentTime(step.atMs);
      EXPECT_EQ(label->x(), step.x) << step.atMs << " ms";
    }
    marquee->setCurrentTime(c.oneWayMs / 2);  // midway when the next marquee replaces it
  }
  // A marquee that is replaced must be removed from the label, not just stopped, or two would be
  // found here.
  EXPECT_EQ(label->findChildren<QAbstractAnimation*>().size(), 1);
}

}  // namespace device_list_screen_test
}  // namespace devices

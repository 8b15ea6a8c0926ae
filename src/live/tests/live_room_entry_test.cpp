/*
 * Drives the device list and the live screen together through the entry that joins them, on one
 * navigation stack: root, list, live screen. The entry's factory hands out the fixture's single
 * screen, so the tests can check that opening another device turns that screen instead of stacking
 * a new one. Banners take the same path from entry to screen and end in a presenter that the test
 * installs and later removes. Opening, leaving and turning finish asynchronously, so each step
 * waits for its state before the next one acts.
 */
#include "live/live_room_entry.h"

#include <gtest/gtest.h>

#include "devices/view_controller.h"
#include "live/top_alert_presenter.h"
#include "live_fixture.h"
#include "platform/notification_center.h"
#include "platform/testing/wait.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/refresh_control.h"

namespace live::testing {
namespace {

using platform::testing::waitUntil;

// The device list over the fixture's stack, opening the fixture's live screen through the entry
// the app installs.
class ListToLive : public LiveFixture {
 protected:
  void SetUp() override {
    // The base comes first because the entry below takes the engines and the screen from the
    // fixture.
    LiveFixture::SetUp();
    devices::DeviceListEntries entries;
    entry = std::make_shared<LiveRoomEntry>(engines, [screen = screen] {
      return std::static_pointer_cast<LiveRoomViewController>(screen);
    });
    entries.live = entry;
    list = std::make_shared<devices::ViewController>(std::move(entries));
    navigation().pushViewController(list, false);
    // The rows come with the first refresh; before it ends, looking up a uid could find nothing.
    ASSERT_TRUE(waitUntil([&] { return !list->refreshHeader()->isRefreshing(); }));
  }
  void TearDown() override {
    LiveFixture::TearDown();
    navigation().popToRootViewController(false);
  }
  // Gives -1 for a uid that is not listed, which must not be used as an index.
  int rowOf(const QString& uid) const {
    const auto& rows = list->dataSource();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->uuid == uid) return static_cast<int>(i);
    return -1;
  }
  // Being on top is not enough: the list must also have finished appearing before a click on it
  // can count as a new opening.
  bool listShown() const {
    return navigation().topViewController() == list.get() &&
           list->appearance() == ui::ViewController::Appearance::Appeared;
  }

  std::shared_ptr<LiveRoomEntry> entry;
  std::shared_ptr<devices::ViewController> list;
};

TEST_F(ListToLive, ARowOpensItsDeviceLiveAndTheScreenIsReusedForTheNext) {
  const int front = rowOf(kDoorbell);
  const int back = rowOf(devsim::CloudDevices::kSecondDoorbell);
  ASSERT_GE(front, 0);
  ASSERT_GE(back, 0);
  list->clickThumbImageViewWithIndex(front);
  list->clickThumbImageViewWithIndex(back);  // still opening: ignored
  ASSERT_EQ(navigation().topViewController(), screen.get());
  // Root, list and one live screen; a second opening would have made four.
  EXPECT_EQ(navigation().viewControllers().size(), 3u);
  EXPECT_EQ(screen->devModel()->uuid, kDoorbell);
  ASSERT_TRUE(waitForPicture());

  screen->clickBaseBackButton(screen->backButton());
  // Waiting for the old session to end and then for the list to appear keeps the next click from
  // being ignored like the early one above.
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_TRUE(waitUntil([&] { return listShown(); }));
  list->clickThumbImageViewWithIndex(back);
  ASSERT_EQ(navigation().topViewController(), screen.get());
  EXPECT_EQ(screen->devModel()->uuid, devsim::CloudDevices::kSecondDoorbell);
  EXPECT_EQ(list->liveVC(), screen) << "one live screen for the list";
  EXPECT_TRUE(waitForPicture()) << "the second doorbell streams";
}

// The list's banner goes through the live screen, which shows it with the app's presenter.
TEST_F(ListToLive, TheEntrysBannerIsTheLiveScreens) {
  struct Shown : TopAlertPresenter {
    void showTopAlertView(const QString& title, const QString& detail,
                          std::function<void()>) override {
      // Title and detail are joined so that one comparison covers both texts and the number of
      // banners.
      titles.push_back(title + "|" + detail);
    }
    std::vector<QString> titles;
  };
  auto shown = std::make_shared<Shown>();
  TopAlertPresenter::install(shown);
  entry->showTopAlertView(QStringLiteral("Front door"), QStringLiteral("Someone rang"));
  TopAlertPresenter::install(nullptr);
  EXPECT_EQ(shown->titles, std::vector<QString>{QStringLiteral("Front door|Someone rang")});
}

// The list over the whole live screen, which answers its hooks; the loops that read the switch
// are gone before it is put back.
class ListToLiveScreen : public ListToLive {
 protected:
  void SetUp() override {
    ListToLive::SetUp();
    screen->liveScreen = true;
  }
  void TearDown() override {
    ListToLive::TearDown();
    // A non-fatal check, so the switch is put back even when the wait fails.
    EXPECT_TRUE(waitUntilIdle());
    screen->liveScreen = false;
  }
};

// A device asked for while the live screen runs in front or lies under another screen: the same
// screen comes to the front, turned to that device, and streams it.
TEST_F(ListToLiveScreen, ADeviceShownTurnsTheRunningOrCoveredLiveScreenToIt) {
  list->showLiveView(list->dataSource()[rowOf(kDoorbell)]);
  ASSERT_TRUE(waitForPicture());
  struct Case {
    bool covered;
    // Each case asks for a device other than the one shown before: from the first doorbell to the
    // second with the screen in front, then back to the first with the screen covered.
    const char* uid;
  } cases[] = {{false, devsim::CloudDevices::kSecondDoorbell}, {true, kDoorbell}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    if (c.covered) {
      navigation().pushViewController(std::make_shared<ui::ViewController>(), false);
      ASSERT_TRUE(waitUntilIdle()) << "the covered screen ends its session";
    }
    // Read just before the request because registrations add up over the run: the first doorbell
    // has already registered by the time the covered case asks for it again, so only a rise proves
    // a new session.
    const int registrations = world().relay().registrations(c.uid);
    list->showLiveView(list->dataSource()[rowOf(c.uid)]);
    ASSERT_TRUE(waitUntil([&] {
      return navigation().topViewController() == screen.get() &&
             screen->appearance() == ui::ViewController::Appearance::Appeared;
    }));
    EXPECT_EQ(screen->devModel()->uuid, c.uid);
    EXPECT_EQ(screen->title(), list->dataSource()[rowOf(c.uid)]->name);
    ASSERT_TRUE(waitUntil([&] { return world().relay().registrations(c.uid) > registrations; }));
    EXPECT_TRUE(waitForPicture(3));
  }
  // Still three after both cases, so the covering screen was removed and the live screen was not
  // pushed twice.
  EXPECT_EQ(navigation().viewControllers().size(), 3u);
}

// A hand-over's banner is the live screen's, waits out a turn as it does, and its tap runs the
// offer rather than leaving for the Messages tab.
TEST_F(ListToLiveScreen, TheHandOverBannerWaitsOutATurnAndItsTapRunsTheOffer) {
  struct Shown : TopAlertPresenter {
    void showTopAlertView(const QString& title, const QString& detail,
                          std::function<void()> click) override {
      titles.push_back(title + "|" + detail);
      clicks.push_back(std::move(click));
    }
    std::vector<QString> titles;
    std::vector<std::function<void()>> clicks;
  };
  auto shown = std::make_shared<Shown>();
  TopAlertPresenter::install(shown);
  list->showLiveView(list->dataSource()[rowOf(kDoorbell)]);
  ASSERT_TRUE(
      waitUntil([&] { return screen->appearance() == ui::ViewController::Appearance::Appeared; }));

  auto& center = platform::NotificationCenter::defaultCenter();
  // Only the announcement is posted and nothing really turns, so the test decides when the turn
  // ends by posting the matching did-change below.
  center.post(ui::DeviceOrientation::kWillChangeStatusBarOrientationNotification);
  ASSERT_TRUE(screen->isWillChangeOrientation());
  int watched = 0;
  entry->showHandOverTopAlert(QStringLiteral("Back door"), QStringLiteral("Anna hands over"),
                              [&] { ++watched; });
  // Running the queued work gives a banner that did not wait the chance to show up. The check
  // comes at once because an unfinished turn holds a banner for a second at most.
  EXPECT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(shown->titles.empty()) << "not while the screen turns";
  center.post(ui::DeviceOrientation::kDidChangeStatusBarOrientationNotification);
  ASSERT_TRUE(waitUntil([&] { return !shown->titles.empty(); }));
  EXPECT_EQ(shown->titles, std::vector<QString>{QStringLiteral("Back door|Anna hands over")});
  // Calling an empty std::function would throw, so a banner without a tap action stops the test
  // here.
  ASSERT_TRUE(shown->clicks.back());
  shown->clicks.back()();
  EXPECT_EQ(watched, 1);
  // An ordinary banner's tap sets this flag and leaves the live view; here it stays false and the
  // live screen remains on top.
  EXPECT_FALSE(screen->isClickPushNoti());
  EXPECT_EQ(navigation().topViewController(), screen.get());
  TopAlertPresenter::install(nullptr);
}

}  // namespace
}  // namespace live::testing

#include "live/live_room_entry.h"

#include <gtest/gtest.h>

#include "devices/view_controller.h"
#include "live/top_alert_presenter.h"
#include "live_fixture.h"
#include "platform/testing/wait.h"
#include "platform/ui/refresh_control.h"

namespace live::testing {
namespace {

using platform::testing::waitUntil;

// The device list over the fixture's stack, opening the fixture's live screen through the entry
// the app installs.
class ListToLive : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    devices::DeviceListEntries entries;
    entry = std::make_shared<LiveRoomEntry>([] {
      return std::static_pointer_cast<LiveRoomViewController>(RecordingLiveScreen::shared());
    });
    entries.live = entry;
    list = std::make_shared<devices::ViewController>(std::move(entries));
    navigation().pushViewController(list, false);
    ASSERT_TRUE(waitUntil([&] { return !list->refreshHeader()->isRefreshing(); }));
  }
  void TearDown() override {
    LiveFixture::TearDown();
    navigation().popToRootViewController(false);
  }
  int rowOf(const QString& uid) const {
    const auto& rows = list->dataSource();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->uuid == uid) return static_cast<int>(i);
    return -1;
  }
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
  EXPECT_EQ(navigation().viewControllers().size(), 3u);
  EXPECT_EQ(screen->devModel()->uuid, kDoorbell);
  ASSERT_TRUE(waitForPicture());

  screen->clickBaseBackButton(screen->backButton());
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

}  // namespace
}  // namespace live::testing

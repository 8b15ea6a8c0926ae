/*
 * Follows a firmware update from the offer to the installed version or the failure, on the screen
 * and in a simulated device. openFor gives the device its versions and its way of answering, opens
 * the settings screen and asks for the version, which brings up the update screen. The device then
 * plays the update at a set pace, or stays silent while the test sends the progress messages
 * through the relay.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "settings/firmware_progress_view.h"
#include "settings/set_view_controller.h"
#include "settings/system1_update_view_controller.h"
#include "settings_world.h"
#include "ui_foundation/my_alert_view.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;
using Update = devsim::DeviceSettingsServer::Update;

class FirmwareUpdate : public ScreenTest {
 protected:
  // `stepMs` apart, the device's update replies: quick unless the test watches them.
  System1UpdateViewController* openFor(Update update, int stepMs = 10) {
    auto& settings = settingsWorld().deviceSettings();
    // The state is read, changed and written back, so fields not named here keep their values.
    auto state = settings.state(uid_);
    state.version = "V1.9 20261201";
    state.newVersion = "V1.10 20261210";
    state.update = update;
    state.updateStepMs = stepMs;
    settings.setState(uid_, state);
    root_ = openRoot(deviceModelFor(uid_));
    // The device's state has to be set by now, because the versions it reports decide what the
    // update screen shows. The pointer returned below owns nothing, and callers check it for null
    // first.
    root_->getFirwareVersionMethod();
    return waitForTop<System1UpdateViewController>();
  }

  std::string uid_ = devsim::CloudDevices::kSecondDoorbell;
  std::shared_ptr<SetViewController> root_;
};

TEST_F(FirmwareUpdate, ACompletedUpdateShowsTheInstalledVersion) {
  auto* screen = openFor(Update::Installs);
  ASSERT_TRUE(screen);
  // The parts compare as numbers, 10 against 9; as text "1.9" would come after "1.10" and no
  // update would be offered.
  EXPECT_TRUE(screen->updateOffered()) << "1.9 is older than 1.10";
  EXPECT_FALSE(screen->confirmButton()->isHidden());
  const QString installedLabel = Strings::get("DeviceVersionLanguage10") + ": ";
  EXPECT_EQ(screen->oldFirmwareVersionLabel()->text(), installedLabel + "V1.9 20261201");
  EXPECT_EQ(screen->firmwareVersionLabel()->text(),
            Strings::get("DeviceVersionLanguage4") + ": V1.10 20261210");
  screen->clickConfirmButton();
  const QString installed = "V1.10 20261210";
  ASSERT_TRUE(waitUntil(
      [&] { return screen->oldFirmwareVersionLabel()->text() == installedLabel + installed; }));
  EXPECT_TRUE(screen->confirmButton()->isHidden());
  EXPECT_TRUE(screen->progressView()->isHidden());
  EXPECT_EQ(screen->updateDesctiptionLabel()->text(), Strings::get("DeviceVersionLanguage9"));
  // The settings screen underneath keeps its own copy of the version, which has to follow the
  // update too.
  EXPECT_EQ(root_->settingsModel().firmwareVersion, installed);
}

TEST_F(FirmwareUpdate, TheUpdateIsSeenUnderWayUntilTheDeviceEndsIt) {
  const struct {
    Update update;
    const char* description;
    bool offeredAgain;
  } cases[] = {{Update::Installs, "DeviceVersionLanguage9", false},
               {Update::Fails, "DeviceVersionLanguage5", true}};
  for (const auto& c : cases) {
    // Steps 200 ms apart leave time to see the bar move; at the default 10 ms the update could be
    // over between two looks.
    auto* screen = openFor(c.update, 200);
    ASSERT_TRUE(screen);
    screen->clickConfirmButton();
    // The bar at several steps while the screen says the update runs.
    std::set<int> percents;
    // Collects distinct whole percents until there are two and the largest is above 0: {0} goes on
    // waiting, {0, 20} is enough. The size is tested first, because rbegin must not be read on an
    // empty set.
    ASSERT_TRUE(waitUntil([&] {
      if (!screen->progressView()->isHidden() &&
          screen->updateDesctiptionLabel()->text() == Strings::get("DeviceVersionLanguage6")) {
        percents.insert(qRound(screen->progressView()->progress() * 100));
      }
      return percents.size() >= 2 && *percents.rbegin() > 0;
    })) << c.description;
    EXPECT_TRUE(screen->confirmButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return screen->progressView()->isHidden(); }));
    EXPECT_EQ(screen->updateDesctiptionLabel()->text(), Strings::get(c.description));
    EXPECT_EQ(!screen->confirmButton()->isHidden(), c.offeredAgain);
    nav_->popToRootViewController(false);
  }
}

TEST_F(FirmwareUpdate, SeparatorsAndTheConfirmButtonInTheirColours) {
  auto* screen = openFor(Update::Silent);
  ASSERT_TRUE(screen);
  QWidget* view = screen->view();
  const QImage drawn = view->grab().toImage();
  // The positions below are in points and match the grabbed image's pixels at a device pixel ratio
  // of 1.
  const QColor line(17, 131, 48);
  const int w = view->width();
  // Under the name row, under the installed row, and along the newest row's bottom: each from 10
  // points in to 10 points before the right edge.
  for (int y : {70, 121, 172}) {
    // The line covers x = 10 to w - 11, both included. In a view 320 wide that is 10 to 309, so 9
    // and 310 must have another colour.
    EXPECT_EQ(drawn.pixelColor(10, y), line) << y;
    EXPECT_EQ(drawn.pixelColor(w - 11, y), line) << y;
    EXPECT_NE(drawn.pixelColor(9, y), line) << y;
    EXPECT_NE(drawn.pixelColor(w - 10, y), line) << y;
    EXPECT_NE(drawn.pixelColor(w / 2, y + 2), line) << y;
  }
  ui::Button* confirm = screen->confirmButton();
  // geometry() is relative to the button's parent, so the point fits the grabbed image while that
  // parent shares the view's origin.
  const QPoint inside = confirm->geometry().topLeft() + QPoint(6, confirm->height() / 2);
  EXPECT_EQ(drawn.pixelColor(inside), QColor(18, 150, 219));
  confirm->setDown(true);
  // The view is grabbed again, since the first image was taken before the button went down.
  EXPECT_EQ(view->grab().toImage().pixelColor(inside), QColor(128, 128, 128)) << "pressed";
  confirm->setDown(false);
}

TEST_F(FirmwareUpdate, ProgressAndFailure) {
  auto* screen = openFor(Update::Silent);
  ASSERT_TRUE(screen);
  screen->clickConfirmButton();
  auto& relay = settingsWorld().relay();
  // The value is a percentage: 37 moves the bar to 0.37, and 120 is held at 1. The comparison
  // allows 1e-4 for float rounding.
  const struct {
    uint8_t value;
    float progress;
  } cases[] = {{0, 0}, {37, 0.37f}, {99, 0.99f}, {120, 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(relay.sendMessage(uid_, 113, {c.value}));
    EXPECT_TRUE(waitUntil([&] {
      return std::abs(screen->progressView()->progress() - c.progress) < 1e-4;
    })) << int(c.value);
  }
  // An empty reply is no progress.
  ASSERT_TRUE(relay.sendMessage(uid_, 113, {}));
  // Unlike 120, the value 255 is not held at 1: it ends the try as a failure, hides the bar and
  // offers the button again.
  ASSERT_TRUE(relay.sendMessage(uid_, 113, {255}));
  ASSERT_TRUE(waitUntil([&] { return !screen->confirmButton()->isHidden(); }));
  EXPECT_TRUE(screen->progressView()->isHidden());
  EXPECT_EQ(screen->updateDesctiptionLabel()->text(), Strings::get("DeviceVersionLanguage5"));
  EXPECT_TRUE(screen->myAlertView()->isShowing());
  screen->clickConfirmButton();
  // The bar stood at 1 after the value 120, so a new try has to set it back itself.
  EXPECT_EQ(screen->progressView()->progress(), 0) << "a new try starts from 0";
}

}  // namespace
}  // namespace settings

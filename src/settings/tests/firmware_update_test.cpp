#include <gtest/gtest.h>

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
  System1UpdateViewController* openFor(Update update) {
    auto& settings = settingsWorld().deviceSettings();
    auto state = settings.state(uid_);
    state.version = "V1.9 20261201";
    state.newVersion = "V1.10 20261210";
    state.update = update;
    settings.setState(uid_, state);
    root_ = openRoot(deviceModelFor(uid_));
    root_->getFirwareVersionMethod();
    return waitForTop<System1UpdateViewController>();
  }

  std::string uid_ = devsim::CloudDevices::kSecondDoorbell;
  std::shared_ptr<SetViewController> root_;
};

TEST_F(FirmwareUpdate, ACompletedUpdateShowsTheInstalledVersion) {
  auto* screen = openFor(Update::Installs);
  ASSERT_TRUE(screen);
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
  EXPECT_EQ(root_->settingsModel().firmwareVersion, installed);
}

TEST_F(FirmwareUpdate, ProgressAndFailure) {
  auto* screen = openFor(Update::Silent);
  ASSERT_TRUE(screen);
  screen->clickConfirmButton();
  auto& relay = settingsWorld().relay();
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
  ASSERT_TRUE(relay.sendMessage(uid_, 113, {255}));
  ASSERT_TRUE(waitUntil([&] { return !screen->confirmButton()->isHidden(); }));
  EXPECT_TRUE(screen->progressView()->isHidden());
  EXPECT_EQ(screen->updateDesctiptionLabel()->text(), Strings::get("DeviceVersionLanguage5"));
  EXPECT_TRUE(screen->myAlertView()->isShowing());
  screen->clickConfirmButton();
  EXPECT_EQ(screen->progressView()->progress(), 0) << "a new try starts from 0";
}

}  // namespace
}  // namespace settings

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_model.h"
#include "live/live_room_view_controller.h"
#include "local_world.h"
#include "media/my_recoder.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "relay_server.h"
#include "stages/live_stage.h"

namespace live::testing {

// What the live screen was told, in order, on the main thread.
struct Report {
  QString title;
  std::optional<QString> message;
  bool getTokenError = false;
};

// The live screen with its hooks recorded. While `liveScreen` is off the screen is the session
// alone (the base's appearance and hooks), as the session's tests see it; on, the whole live
// screen answers them.
class RecordingLiveScreen : public LiveRoomViewController {
 public:
  using LiveRoomViewController::LiveRoomViewController;

  bool liveScreen = false;
  using LivingRoomBaseVC::pictureWriter;

  void showReconnectPlayBtnView(const QString& title, const std::optional<QString>& message,
                                bool getTokenError) override;
  void showIndicatorView(bool show) override;
  void didConnectToP2P() override;
  void receivedBatteryValue(std::span<const uint8_t> payload) override;
  void receivedUnlockResponse(bool unlocked) override;
  void receivedResolutionValue(std::span<const uint8_t> payload) override;
  void receivedPlaybackVideoList(std::span<const uint8_t> payload) override;
  void didConnectToSever() override;
  void willConnectP2P() override;
  void canRenderLivePicture(QSize picture, uint64_t epoch) override;
  void updateOncePerSecond() override;

  std::vector<Report> reports;
  std::vector<std::string> hooks;  // "indicator", "p2p", "battery <n>", "unlock 1", ...
  void forget() {
    reports.clear();
    hooks.clear();
  }
  int count(const std::string& hook) const;

 protected:
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
};

// The phases the case's live sessions went through, from the debug log.
class PositionLog {
 public:
  PositionLog();
  ~PositionLog();
  std::vector<int> positions() const;

 private:
  mutable std::mutex mutex_;
  std::vector<int> positions_;
};

// The simulated world, the demo user signed in, a navigation stack to push the live screen on,
// and the case's own engines with its own live screen on them.
class LiveFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDoorbell = live::testing::kDoorbell;

  void SetUp() override;
  void TearDown() override;

  devices::DeviceModelPtr doorbell() const;
  // Pushes the screen for `model` and waits until its picture flows (unless told not to).
  void open(const devices::DeviceModelPtr& model);
  bool waitForPicture(int64_t pictures = 1);
  // Until this case's session has asked for the stream: the process's phase may still be the
  // ended one of the case before.
  bool waitForStreamRequested();
  // Pops it and waits until every loop, thread and session is gone.
  void leave();
  bool waitUntilIdle();
  int position() const;
  media::MyRecoder& audioUnit() { return engines->audioUnit(); }

  static devsim::World& world();

  std::shared_ptr<LiveEngines> engines = liveEngines();
  std::shared_ptr<RecordingLiveScreen> screen = std::make_shared<RecordingLiveScreen>(engines);
  // One window for the whole run, as the app has: the picture view keeps its GL context.
  static ui::NavigationController& navigation();
  PositionLog log;
};

}  // namespace live::testing

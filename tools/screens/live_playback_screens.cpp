// The live screen in playback: its panel opened from the bottom bar, the day's list handed in
// page by page and the recording's frames as the device sends them, through the screen's own
// playback path. The screen runs no session: nothing is sent anywhere. What the session would
// have shown before the panel opened comes through the screen's own handlers: the battery
// reply, the P2P link, the rates and the first live picture's size, which fits the picture.
#include <QTimeZone>
#include <functional>
#include <memory>

#include "account/app_messages.h"
#include "devices/device_model.h"
#include "link/recording_info.h"
#include "live/live_room_view_controller.h"
#include "live/session/live_engines.h"
#include "live/time_line_view.h"
#include "live/video_play_back_manager_view.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "screen_registry.h"
#include "test_pattern_encoder.h"
#include "ui_foundation/tips_alert_view.h"

namespace live_playback_screens {

constexpr double kWs = 375;
constexpr uint64_t kSecondUs = 1'000'000;

// The live screen without its session: appearing builds and shows it, nothing more.
class SessionlessLiveScreen : public live::LiveRoomViewController {
 public:
  SessionlessLiveScreen() : LiveRoomViewController(live::LiveEngines::ofProcess()) {}

 protected:
  void viewWillAppear(bool animated) override { BaseViewController::viewWillAppear(animated); }
  void viewWillDisappear(bool animated) override {
    BaseViewController::viewWillDisappear(animated);
  }
};

// A fixed today, so the pictures do not change with the date they are taken on.
const QTimeZone& zone() {
  static const QTimeZone utc = QTimeZone::utc();
  return utc;
}
const QDateTime kNow(QDate(2019, 3, 1), QTime(12, 0), zone());
const QDate kYesterday(2019, 2, 28);

uint64_t instant(QDate day, int second) {
  return uint64_t(QDateTime(day, QTime(0, 0), zone()).addSecs(second).toMSecsSinceEpoch()) * 1000;
}

// 120 recordings of three to nine minutes from 00:10 on, with gaps of two to six minutes.
std::vector<devlink::FH61RecM_RECINFO_t> dayOfRecordings(QDate day) {
  std::vector<devlink::FH61RecM_RECINFO_t> list;
  int t = 600;
  for (int i = 0; i < 120; ++i) {
    const int length = 180 + (i * 97) % 7 * 60;
    list.push_back({instant(day, t), instant(day, t + length), uint64_t(length) * 125'000, 0});
    t += length + 120 + (i * 53) % 5 * 60;
  }
  return list;
}

// The list reply pages as the device sends them: 50 records each, until one holds fewer.
void answerList(live::LiveRoomViewController& screen,
                const std::vector<devlink::FH61RecM_RECINFO_t>& records) {
  for (size_t from = 0;; from += 50) {
    std::vector<uint8_t> page;
    for (size_t i = from; i < records.size() && i < from + 50; ++i) {
      const auto bytes = records[i].encode();
      page.insert(page.end(), bytes.begin(), bytes.end());
    }
    screen.receivedPlaybackVideoList(page);
    screens::spin(50);
    if (page.size() < 50 * devlink::FH61RecM_RECINFO_t::kSize) return;
  }
}

// The live view as it was when the panel opened: the doorbell's battery at 80 %, P2P up, the
// rates counted, a 640 x 360 picture drawn.
void liveBefore(live::LiveRoomViewController& screen) {
  const uint8_t battery[] = {80};
  screen.receivedBatteryValue(battery);
  screen.topView()->refreshNetTypeColorLabel(screen.p2pHelper()->P2P_GetType());
  screen.updateSpeedLabel(0, 0);
  screen.setVideoSize(640, 360);
  screen.canRenderLivePicture(QSize(640, 360), screen.session().loops().pictureEpoch());
  screens::spin(50);
  screen.updateVideoFrame();
  screens::spin(200);
}

// The application's short messages, shown as the application delegate shows them.
void showTips() {
  account::AppMessages::setPresenter([](const QString& text) {
    auto* tip = new TipsAlertView;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->showTipsWithContent(text);
    if (!tip->isShow()) delete tip;
  });
}

// The live screen pushed, showing the doorbell's picture.
std::shared_ptr<live::LiveRoomViewController> openLive(screens::Stage& stage) {
  showTips();
  auto screen = std::make_shared<SessionlessLiveScreen>();
  screen->setPlaybackCalendar({zone(), [] { return kNow; }});
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = QStringLiteral("PLLANDEV000000000001");
  model->name = QStringLiteral("Front door");
  model->device = QStringLiteral("1");
  screen->setDevModel(model);
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screens::spin(100);
  liveBefore(*screen);
  return screen;
}

// The live screen, its panel opened from the bottom bar on today, then on yesterday with that
// day's list when `records` is given (today's list is empty).
std::shared_ptr<live::LiveRoomViewController> openPlayback(
    screens::Stage& stage, const std::vector<devlink::FH61RecM_RECINFO_t>* records) {
  auto screen = openLive(stage);
  screen->clickBottomView();
  screens::spin(500);
  if (records) {
    screen->historyPlaybackView()->previousDayButton()->click();
    screens::spin(50);
    answerList(*screen, {});  // today's page, dropped: the day has changed
  }
  answerList(*screen, records ? *records : std::vector<devlink::FH61RecM_RECINFO_t>{});
  screens::spin(200);
  return screen;
}

// The screen of the latest picture, kept to the end of the program: a screen is released on
// the main thread while the application lives.
std::shared_ptr<live::LiveRoomViewController>& kept() {
  static auto* screen = new std::shared_ptr<live::LiveRoomViewController>;
  return *screen;
}

// Yesterday's 120 recordings at a scale, the cursor at `time`; `settleMs` short enough keeps the
// tip with the count up.
void showDay(screens::Stage& stage, double scale, int time, int settleMs = 1500) {
  const auto records = dayOfRecordings(kYesterday);
  auto& keep = kept();
  keep = openPlayback(stage, &records);
  auto* timeLine = keep->historyPlaybackView()->timeLineView();
  timeLine->setScale(scale);
  timeLine->drawVideoTimeWithTime(time);
  stage.settle(settleMs);
}

screens::Registrar wholeDay("live_playback_day_whole",
                            [](screens::Stage& stage) { showDay(stage, kWs / 86400, 43200, 500); });

screens::Registrar hours("live_playback_day_hours",
                         [](screens::Stage& stage) { showDay(stage, kWs / 54000 * 0.99, 30000); });

screens::Registrar finest("live_playback_day_finest",
                          [](screens::Stage& stage) { showDay(stage, kWs / 1800, 30000); });

// Today with nothing recorded: noon under the cursor, nothing to play, the count's tip.
screens::Registrar empty("live_playback_empty_day", [](screens::Stage& stage) {
  kept() = openPlayback(stage, nullptr);
  stage.settle(500);
});

// Playing yesterday's recording from 06:30:00: the recorded picture, the time line following
// its frames, the pause button, the day arrows hidden.
screens::Registrar playing("live_playback_playing", [](screens::Stage& stage) {
  const auto records = dayOfRecordings(kYesterday);
  auto& keep = kept();
  keep = openPlayback(stage, &records);
  auto* panel = keep->historyPlaybackView();
  panel->timeLineView()->setScale(kWs / 9000);
  panel->timeLineView()->drawVideoTimeWithTime(23400);
  screens::spin(100);
  panel->playBtn()->click();
  devsim::TestPatternEncoder::Options options;
  options.startTimeUs = instant(kYesterday, 23400);
  devsim::TestPatternEncoder encoder(options);
  for (int i = 0; i < 45; ++i) {
    const auto frame = encoder.next();
    keep->receivedHistoryPlaybackH264Data(frame.bytes.data(), int(frame.bytes.size()),
                                          frame.timeUs);
  }
  stage.settle(3500);
});

// The tips the live view shows when a recording or a snapshot finds the disk full.
screens::Registrar recordingDiskFull("live_recording_disk_full", [](screens::Stage& stage) {
  kept() = openLive(stage);
  account::AppMessages::showMsg(platform::Strings::get("LiveViewLanguage50"));
  stage.settle(300);
});

screens::Registrar snapshotDiskFull("live_snapshot_disk_full", [](screens::Stage& stage) {
  kept() = openLive(stage);
  account::AppMessages::showMsg(platform::Strings::get("LiveViewLanguage52"));
  stage.settle(300);
});

}  // namespace live_playback_screens

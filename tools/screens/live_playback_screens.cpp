// The history playback panel over the lower part of a live-like screen: the top bar, the
// picture's place, and the panel from there to the bottom, shown with a day's recordings.
#include <functional>
#include <memory>

#include "live/live_top_view.h"
#include "live/time_line_view.h"
#include "live/video_play_back_manager_view.h"
#include "live_picture_place.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "screen_registry.h"
#include "ui_foundation/base_view_controller.h"

namespace {

// 120 recordings of three to nine minutes from 00:10 on, with gaps of two to six minutes.
std::vector<devices::VideoModel> dayOfRecordings() {
  std::vector<devices::VideoModel> list;
  int t = 600;
  for (int i = 0; i < 120; ++i) {
    const int length = 180 + (i * 97) % 7 * 60;
    list.push_back({t, t + length, {}});
    t += length + 120 + (i * 53) % 5 * 60;
  }
  return list;
}

class PlaybackScreen : public BaseViewController {
 public:
  using Dress = std::function<void(live::VideoPlayBackManagerView*)>;
  explicit PlaybackScreen(Dress dress) : dress_(std::move(dress)) {}

 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    top_ = new live::LiveTopView(this);
    picture_ = new screens::PicturePlace(QStringLiteral("playback picture"), this);
    // A fixed today, so the pictures do not change with the date they are taken on.
    live::VideoPlayBackManagerView::Calendar calendar;
    calendar.now = [zone = calendar.zone] {
      return QDateTime(QDate(2019, 3, 1), QTime(12, 0), zone);
    };
    panel_ = new live::VideoPlayBackManagerView(this, calendar);
    layout();
    panel_->show();
    dress_(panel_);
  }
  void resizeEvent(QResizeEvent*) override { layout(); }

 private:
  void layout() {
    if (!top_) return;
    const int below = screens::layOutTopBarAndPicture(top_, picture_, width());
    panel_->setGeometry(0, below, width(), height() - below);
  }

  Dress dress_;
  live::LiveTopView* top_ = nullptr;
  QWidget* picture_ = nullptr;
  live::VideoPlayBackManagerView* panel_ = nullptr;
};

void showDay(live::VideoPlayBackManagerView* panel, const QString& date) {
  panel->setDateString(date);
  panel->dateLabel()->setText(date);
}

void showPlayback(screens::Stage& stage, PlaybackScreen::Dress dress) {
  auto screen = std::make_shared<PlaybackScreen>(std::move(dress));
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle(platform::Strings::get("LiveViewLanguage4"));
}

// The day's recordings drawn at a scale, the cursor at `time`.
PlaybackScreen::Dress withDay(double scale, int time) {
  return [scale, time](live::VideoPlayBackManagerView* panel) {
    panel->dataSource() = dayOfRecordings();
    panel->drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
    panel->timeLineView()->setScale(scale);
    panel->drawVideoPlayBackManagerViewVideoTimeWithTime(time);
  };
}

constexpr double kWs = 375;

screens::Registrar wholeDay("live_playback_day_whole", [](screens::Stage& stage) {
  showPlayback(stage, withDay(kWs / 86400, 43200));
});

screens::Registrar hours("live_playback_day_hours", [](screens::Stage& stage) {
  showPlayback(stage, withDay(kWs / 54000 * 0.99, 30000));
});

screens::Registrar finest("live_playback_day_finest", [](screens::Stage& stage) {
  showPlayback(stage, withDay(kWs / 1800, 30000));
});

// An empty day: noon under the cursor, nothing to play.
screens::Registrar empty("live_playback_empty_day", [](screens::Stage& stage) {
  showPlayback(stage, [](live::VideoPlayBackManagerView* panel) {
    showDay(panel, QStringLiteral("2019-02-27"));
    panel->drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
  });
});

// Playing yesterday: the pause button, the day arrows hidden.
screens::Registrar playing("live_playback_playing", [](screens::Stage& stage) {
  showPlayback(stage, [](live::VideoPlayBackManagerView* panel) {
    showDay(panel, QStringLiteral("2019-02-28"));
    withDay(kWs / 9000, 0)(panel);
    panel->drawVideoPlayBackManagerViewVideoTimeWithTime(23456);
    panel->modifyPlayButtonWithState(1);
  });
});

// Yesterday, stopped: both arrows, the play button.
screens::Registrar yesterday("live_playback_yesterday", [](screens::Stage& stage) {
  showPlayback(stage, [](live::VideoPlayBackManagerView* panel) {
    showDay(panel, QStringLiteral("2019-02-28"));
    withDay(kWs / 9000, 0)(panel);
  });
});

}  // namespace

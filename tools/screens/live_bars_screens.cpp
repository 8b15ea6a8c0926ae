// The live screen's bars and small widgets over a live picture: the history bar, the
// play-again overlay, the resolution choice, the recording lamp, the brightness overlay and the
// system volume.
#include <QPainter>
#include <chrono>
#include <memory>

#include "live/brightness_view.h"
#include "live/live_bottom_view.h"
#include "live/live_play_btn_view.h"
#include "live/record_indication_lamp_view.h"
#include "live/resolution_options_view.h"
#include "live/volume_view.h"
#include "platform/strings.h"
#include "platform/testing/quiet_sound_server.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/screen.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "screen_registry.h"

namespace live_bars_screens {

// A doorbell's view of a front path at dusk, standing in for the live picture.
QImage frontPath(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width(), h = size.height();
  QLinearGradient sky(0, 0, 0, h * 0.55);
  sky.setColorAt(0, QColor(58, 82, 120));
  sky.setColorAt(1, QColor(170, 140, 120));
  p.fillRect(QRectF(0, 0, w, h * 0.55), sky);
  p.fillRect(QRectF(0, h * 0.55, w, h * 0.45), QColor(64, 92, 58));
  QPolygonF path;
  path << QPointF(w * 0.42, h * 0.55) << QPointF(w * 0.58, h * 0.55) << QPointF(w * 0.8, h)
       << QPointF(w * 0.2, h);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 140, 128));
  p.drawPolygon(path);
  p.setBrush(QColor(40, 44, 40));
  p.drawRect(QRectF(w * 0.08, h * 0.3, w * 0.1, h * 0.25));
  p.drawEllipse(QRectF(w * 0.02, h * 0.12, w * 0.22, h * 0.24));
  p.setPen(QColor(255, 255, 255, 200));
  p.setFont(ui::Style::systemFont(h / 14));
  p.drawText(QRectF(8, 6, w, h / 10), Qt::AlignLeft, "2026-12-12 17:42:05");
  return image;
}

// The live screen's frame as far as these widgets need it: the picture under the navigation
// bar, the panel's place below it and the history bar at the bottom.
class LiveFrame : public ui::ViewController {
 public:
  QWidget* picture() const { return picture_; }
  // Kept here, as the live screen keeps it: out of the view tree while hidden.
  live::LivePlayBtnView& playBtnView() { return *playBtnView_; }
  live::LiveBottomView* bar() const { return bar_; }

 protected:
  void viewDidLoad() override {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* nav = new ui::View(this);
    nav->setBackgroundColor(ui::Style::accent());
    nav->setGeometry(0, 0, 375, 64);
    auto* title = new ui::Label("Front door", nav);
    title->setTextColor(Qt::white);
    title->setFont(ui::Style::boldSystemFont(17));
    title->setAlignment(Qt::AlignHCenter);
    title->setGeometry(0, 20, 375, 44);
    auto* image = new ui::ImageView(ui::Image(frontPath({750, 422})), this);
    image->setGeometry(0, 0, 375, 211);
    picture_ = new QWidget(this);
    picture_->setGeometry(0, 64, 375, 211);
    image->setParent(picture_);
    auto* panel = new ui::Label("function panel", this);
    panel->setTextColor(ui::Style::textSecondary());
    panel->setAlignment(Qt::AlignHCenter);
    panel->setGeometry(0, 275, 375, 342);
    bar_ = new live::LiveBottomView(this);
    bar_->setGeometry(0, 617, 375, 50);
    bar_->setupUI([] {});
    auto doorbell = std::make_shared<devices::DeviceModel>();
    doorbell->device = "1";
    bar_->refresh(doorbell);
    bar_->move(0, 667 - bar_->height());
  }

 private:
  QWidget* picture_ = nullptr;
  live::LiveBottomView* bar_ = nullptr;
  std::unique_ptr<live::LivePlayBtnView> playBtnView_ = std::make_unique<live::LivePlayBtnView>();
};

std::shared_ptr<LiveFrame> liveFrame(screens::Stage& stage) {
  auto frame = std::make_shared<LiveFrame>();
  stage.window().setRootViewController(frame);
  return frame;
}

screens::Registrar bottomBar("live_bars_bottom_bar", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  // A second bar above, disabled while the stream is down.
  auto* disabled = new live::LiveBottomView(frame.get());
  disabled->setGeometry(0, 540, 375, 50);
  disabled->setupUI([] {});
  disabled->setUserInteractionEnabled(false);
  disabled->show();
});

screens::Registrar playButton("live_bars_play_button", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  frame->playBtnView().show("The connection to the device was lost",
                            "Check the device's Wi-Fi, then tap to try again", frame->picture(),
                            [] {});
  frame->bar()->setUserInteractionEnabled(false);
});

screens::Registrar resolutionOpen("live_bars_resolution_open", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  auto* choice = live::ResolutionOptionsView::initView(frame->picture());
  choice->setupUI(
      {platform::Strings::get("LiveViewLanguage31"), platform::Strings::get("LiveViewLanguage32")},
      [](const QString&) { return true; });
  choice->move(375 - choice->width(), 211 - choice->height());
  choice->show();
  choice->clickButton(choice->titleButton());
});

screens::Registrar lampRecording("live_bars_lamp_recording", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  // One lamp 75 s into a recording, one past its first hour (wider).
  const struct {
    int seconds;
    int top;
  } lamps[] = {{75, 20}, {3605, 48}};
  for (const auto& l : lamps) {
    auto* lamp = live::RecordIndicationLampView::initView();
    lamp->show([recorded = std::chrono::seconds(l.seconds)] { return recorded; });
    lamp->setParent(frame->picture());
    lamp->move(375 - 20 - lamp->width(), l.top);
    lamp->refreshTimerlabel();
    lamp->removeTimer();
  }
});

screens::Registrar brightnessOverlay("live_bars_brightness_overlay", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  live::BrightnessView* overlay = live::BrightnessView::instance();
  overlay->setParent(frame.get());
  overlay->move((375 - overlay->width()) / 2, (667 - overlay->height()) / 2);
  ui::Screen::setBrightness(0.625);
  overlay->setBrightness(int64_t(0.625 * 100 / 6.25));
  overlay->show();
});

screens::Registrar volume("live_bars_volume", [](screens::Stage& stage) {
  auto frame = liveFrame(stage);
  float volume = 0;
  {
    // Under the tests, on the sound server that tests changing its settings take in turn: the
    // others hear the shared one at its own volume.
    platform::testing::QuietSoundServer server;
    live::VolumeView::setSysVolumWith(0.5f);
    volume = live::VolumeView::getVolume();
  }
  auto* readout = new ui::Label(frame->picture());
  readout->setText(QString("System volume %1 %").arg(qRound(volume * 100)));
  readout->setTextColor(Qt::white);
  readout->setFont(ui::Style::systemFont(13));
  readout->setBackgroundColor(QColor(0, 0, 0, 150));
  readout->setAlignment(Qt::AlignHCenter);
  readout->setGeometry(375 - 150, 16, 140, 24);
  readout->show();
});

}  // namespace live_bars_screens

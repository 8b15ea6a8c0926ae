// The live view's overlays: the call view, the top banner, the zoomed video area and the unlock
// question.
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <mutex>

#include "device_picture.h"
#include "live/call_view.h"
#include "live/live_video_view.h"
#include "live/qv_alert_view.h"
#include "media/view/eagl_view.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/view_controller.h"
#include "screen_registry.h"

namespace live_overlays_screens {

// The doorbell's still, as the cloud serves it.
QImage doorPicture() {
  const std::string png = devsim::devicePicturePng(1, "PLBELL000000000000001");
  return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
}

// A screen behind the overlays: a title bar over a picture, so blur and dimming show.
class Backdrop : public ui::ViewController {
 protected:
  void viewDidLoad() override {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::Style::background());
    setPalette(palette);
    auto* bar = new ui::Label(QStringLiteral("Front door"), this);
    bar->setBackgroundColor(ui::Style::accent());
    bar->setTextColor(Qt::white);
    bar->setAlignment(Qt::AlignHCenter);
    bar->setFont(ui::Style::boldSystemFont(17));
    bar->setGeometry(0, 0, ui::Style::kScreenWidth, 64);
    auto* picture = new ui::ImageView(ui::Image(doorPicture()), this);
    picture->setGeometry(0, 64, ui::Style::kScreenWidth, 281);
  }
};

void putBackdrop(screens::Stage& stage) {
  stage.window().setRootViewController(std::make_shared<Backdrop>());
  stage.window().setStatusBarStyle(ui::Window::StatusBarStyle::Light);
}

// Writes `image` into the picture view as a decoder does: planar YUV 4:2:0 (BT.601).
void feedPicture(media::EAGLView& view, const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const int w = rgb.width() & ~1;
  const int h = rgb.height() & ~1;
  auto buffer = view.getBuffer();
  if (!buffer || !buffer->fits(w, h)) return;
  {
    std::lock_guard hold(*buffer);
    const media::YuvPlaneLayout layout{w, h};
    uint8_t* y = buffer->data();
    uint8_t* u = y + layout.uOffset();
    uint8_t* v = y + layout.vOffset();
    for (int row = 0; row < h; ++row) {
      const uchar* line = rgb.constScanLine(row);
      for (int col = 0; col < w; ++col) {
        const int r = line[3 * col], g = line[3 * col + 1], b = line[3 * col + 2];
        y[row * w + col] = static_cast<uint8_t>((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
        if (row % 2 == 0 && col % 2 == 0) {
          const int c = (row / 2) * layout.chromaWidth() + col / 2;
          u[c] = static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
          v[c] = static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
        }
      }
    }
    buffer->setPictureSize(w, h);
  }
  view.showYUV(w, h);
}

screens::Registrar callView("live_call_view", [](screens::Stage& stage) {
  putBackdrop(stage);
  // The snapshot from a file URL: the screens program reaches no server.
  const QString file = QDir(platform::Paths::caches()).filePath("call_snapshot.png");
  doorPicture().save(file);
  live::CallView::show(QUrl::fromLocalFile(file).toString(), QStringLiteral("Front door"), {}, {});
  stage.settle(800);
});

screens::Registrar callViewNoPicture("live_call_view_placeholder", [](screens::Stage& stage) {
  putBackdrop(stage);
  live::CallView::show(QString(), QStringLiteral("Garden gate"), {}, {});
});

screens::Registrar banner("live_banner", [](screens::Stage& stage) {
  putBackdrop(stage);
  live::QvAlertView::show(QStringLiteral("Front door"),
                          QStringLiteral("Someone pressed the doorbell"), {});
});

screens::Registrar zoomed("live_video_zoomed", [](screens::Stage& stage) {
  putBackdrop(stage);
  auto* root = stage.window().rootViewController();
  auto* video = new live::LiveVideoView(root);
  const int w = ui::Style::kScreenWidth;
  const int h = 211;  // the default video height for 16:9 at 375 points
  video->setGeometry(0, 64, w, h);
  video->show();
  auto* picture = new media::EAGLView;
  picture->setGeometry(0, 0, w, h);
  video->addSubview(picture);
  picture->setAllowSetScreen(true);
  picture->show();
  // The picture buffer comes with the view's GL context, at its first paint.
  for (int waited = 0; !picture->getBuffer() && waited < 5000; waited += 50) screens::spin(50);
  picture->layoutSubviews();
  // Zoomed to 3x about the middle of the picture, as a pinch leaves it; the picture comes after
  // the zoom, as the stream's next one would.
  video->scrollViewWillBeginZooming();
  video->zoomToRect(QRectF(w / 3.0, h / 3.0, w / 3.0, h / 3.0), false);
  video->scrollViewDidEndZooming(video->zoomScale());
  stage.settle(400);
  feedPicture(*picture, doorPicture().scaled(640, 360));
});

screens::Registrar alert("live_alert", [](screens::Stage& stage) {
  putBackdrop(stage);
  auto confirm = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("LiveViewLanguage35"), QString());
  confirm->addAction(
      {platform::Strings::get("ConfigViewLanguage12"), ui::AlertAction::Style::Cancel, {}});
  confirm->addAction({platform::Strings::get("ConfigViewLanguage1"), {}, {}});
  stage.window().rootViewController()->presentViewController(confirm, true);
});

}  // namespace live_overlays_screens

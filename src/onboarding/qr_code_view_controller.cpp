/*
 * Shows the camera picture under a mask and looks for a QR code in its central square. viewDidLoad
 * either starts the camera or raises an alert; frames then pass through scanFrame, and the first
 * text read goes to handleResult. The flag scanning_ gates this path: it is set just before the
 * camera starts and cleared by a failure or a result. A separate timer moves the scan line between
 * viewWillAppear and viewWillDisappear.
 */
#include "onboarding/qr_code_view_controller.h"

#include <QPainter>
#include <QPainterPath>

#include "onboarding/config_screen_parts.h"
#include "onboarding/qr_code_generator.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"

namespace onboarding {

QRCodeViewController::QRCodeViewController() = default;

QRCodeViewController::~QRCodeViewController() {
  scanTimer_.cancel();
  if (camera_) camera_->stop();
}

void QRCodeViewController::viewDidLoad() {
  setTitle(platform::Strings::get("AddDeviceLanguage2"));
  setBackBarButton(this, [this] { clickBackButton(); });
  camera_ = platform::Camera::create();
  const auto access = camera_->access();
  // Returning here leaves pickView_ null, which layoutViews and paintEvent take as the sign of a
  // refused camera. A failure that arrives later through the signal leaves the views in place.
  if (access != platform::Camera::Access::Authorized) {
    refuse(access);
    return;
  }
  setCamra();
  pickView_ = new ui::ImageView(ui::Image::named("pick_bg"), this);
  scanLine_ = new ui::ImageView(ui::Image::named("line"), this);
  layoutViews();
}

void QRCodeViewController::setCamra() {
  connect(camera_.get(), &platform::Camera::frame, this,
          [this](const QImage& frame) { scanFrame(frame); });
  connect(camera_.get(), &platform::Camera::failed, this,
          [this](platform::Camera::Access why) { refuse(why); });
  // Set before start, so that a frame or a failure reported from inside that call is already
  // handled as part of a running scan.
  scanning_ = true;
  camera_->start();
}

void QRCodeViewController::refuse(platform::Camera::Access why) {
  DLOG("camera refused: %d", int(why));
  // viewDidLoad can come here before the camera was started, and then there is nothing to stop.
  if (scanning_) camera_->stop();
  scanning_ = false;
  if (why == platform::Camera::Access::Busy) {
    showTipsWithTitle(platform::Strings::get("CameraBusyTitle"),
                      platform::Strings::get("CameraBusyMessage"));
  } else if (why == platform::Camera::Access::None) {
    showTipsWithTitle(platform::Strings::get("CameraNoneTitle"),
                      platform::Strings::get("CameraNoneMessage"));
  } else {
    showTipsWithTitle(platform::Strings::get("CameraDeniedTitle"),
                      platform::Strings::get("CameraDeniedMessage"));
  }
}

// The side is 70 % of the width, centred both ways: a view of 360 by 640 gives a square of 252 at
// (54, 194).
QRect QRCodeViewController::scanRect() const {
  const double s = 0.7 * width();
  return QRect(qRound(width() / 2.0 - s / 2), qRound(height() / 2.0 - s / 2), qRound(s), qRound(s));
}

QRect QRCodeViewController::frameRegion(QSize frameSize) const {
  if (frameSize.isEmpty() || width() <= 0 || height() <= 0) return {};
  // Aspect fill: the frame scaled to cover the view, centred.
  const double scale =
      std::max(double(width()) / frameSize.width(), double(height()) / frameSize.height());
  // The offsets are the scaled picture's overhang beyond the view on each side. A 1280 by 720
  // frame in a 360 by 640 view has scale 8/9 and overhangs by about 389 left and right and 0 above
  // and below, so the square at (54, 194) starts at about (498, 218) in the frame and is 284
  // pixels wide.
  const double offsetX = (frameSize.width() * scale - width()) / 2;
  const double offsetY = (frameSize.height() * scale - height()) / 2;
  const QRect square = scanRect();
  // Rounds outwards so that no partly covered pixel is lost, then clips to the frame.
  return QRectF((square.x() + offsetX) / scale, (square.y() + offsetY) / scale,
                square.width() / scale, square.height() / scale)
      .toAlignedRect()
      .intersected(QRect(QPoint(), frameSize));
}

void QRCodeViewController::scanFrame(const QImage& frame) {
  if (!scanning_ || frame.isNull()) return;
  // Kept for paintEvent, which draws the whole frame although only the part under the square is
  // decoded.
  frame_ = frame;
  update();
  const auto text = QRCodeGenerator::readQRCodeFromImage(frame.copy(frameRegion(frame.size())));
  if (text) handleResult(*text);
}

void QRCodeViewController::handleResult(const QString& text) {
  // The scan is closed before anything is posted, so a frame delivered while observers run cannot
  // produce a second result. This also holds when no add-friend screen is found and the text goes
  // nowhere.
  resultTaken_ = true;
  scanning_ = false;
  camera_->stop();
  auto* navigation = navigationController();
  if (!navigation) return;
  ViewController* friendScreen = nullptr;
  for (const auto& screen : navigation->viewControllers()) {
    if (dynamic_cast<AddFriendScreen*>(screen.get())) {
      friendScreen = screen.get();
      break;
    }
  }
  if (!friendScreen) return;
  std::weak_ptr<ViewController> self = weak_from_this();
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::scanQRCodeResult, nullptr,
      {{platform::notifications::scanQRCodeResultKey, text}});
  // An observer may have replaced the stack meanwhile: pop only to a screen still on it.
  if (self.expired() || navigationController() != navigation) return;
  // After the post friendScreen may dangle, so it is only compared with the stack's pointers until
  // a match proves that it is still alive.
  for (const auto& screen : navigation->viewControllers()) {
    if (screen.get() == friendScreen) {
      navigation->popToViewController(friendScreen, true);
      return;
    }
  }
}

void QRCodeViewController::readQRCodeFromImage(const QImage& picture) {
  const auto text = QRCodeGenerator::readQRCodeFromImage(picture);
  // The delegate is held weakly: if it is gone, the text is dropped and the screen still pops.
  if (auto delegate = delegate_.lock()) delegate->scanningResult(text);
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void QRCodeViewController::viewWillAppear(bool) {
  // Cancelled first so that a repeated appearance does not leave two timers moving the line at
  // double speed.
  scanTimer_.cancel();
  std::weak_ptr<ViewController> weak = weak_from_this();
  scanTimer_ = platform::MainQueue::every(20, [weak] {
    if (auto self = weak.lock()) static_cast<QRCodeViewController*>(self.get())->updateTime();
  });
  updateTime();
}

void QRCodeViewController::viewWillDisappear(bool) { scanTimer_.cancel(); }

// scanNum_ swings between 0 and turn, one step a tick, and the line moves two pixels a step. For a
// square of 252, turn is 123: the line travels 246 pixels in about 2.5 seconds, and its height of
// 5 still ends inside the square.
void QRCodeViewController::updateTime() {
  const QRect square = scanRect();
  const int turn = int(square.width() / 2.0) - 3;
  if (down_) {
    ++scanNum_;
    if (scanNum_ >= turn) down_ = false;
  } else {
    --scanNum_;
    if (scanNum_ <= 0) down_ = true;
  }
  if (scanLine_) scanLine_->setGeometry(square.x(), square.y() + 2 * scanNum_, square.width(), 5);
}

void QRCodeViewController::clickBackButton() {
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void QRCodeViewController::showTipsWithTitle(const QString& title, const QString& message) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // refuse can run inside viewDidLoad, so presenting the alert waits for a later turn of the main
  // queue. The weak pointer lets the screen go away in the meantime.
  platform::MainQueue::async([weak, title, message] {
    auto self = weak.lock();
    if (!self) return;
    auto alert = ui::AlertController::alertControllerWithTitle(title, message);
    alert->addAction(
        {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, [weak] {
           // Leaving is deferred as well, so the pop does not run inside the alert's own handler.
           platform::MainQueue::async([weak] {
             if (auto screen = weak.lock())
               static_cast<QRCodeViewController*>(screen.get())->clickBackButton();
           });
         }});
    self->presentViewController(alert, true);
  });
}

void QRCodeViewController::resizeEvent(QResizeEvent* event) {
  ViewController::resizeEvent(event);
  if (isViewLoaded()) layoutViews();
}

void QRCodeViewController::layoutViews() {
  if (!pickView_) return;
  const QRect square = scanRect();
  pickView_->setGeometry(square);
  scanLine_->setGeometry(square.x(), square.y() + 2 * scanNum_, square.width(), 5);
}

void QRCodeViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Refused: the white screen under the alert, no picture and no mask.
  if (!pickView_) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  painter.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) {
    // The same aspect fill as in frameRegion; if the two differed, the square on the screen would
    // no longer be the area that is decoded.
    const QSize filled = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(
        QRect(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled),
        frame_);
  }
  QPainterPath mask;
  // With the odd-even rule the square, covered by both rectangles, stays clear while the rest is
  // darkened with 60 % black.
  mask.setFillRule(Qt::OddEvenFill);
  mask.addRect(rect());
  mask.addRect(scanRect());
  painter.fillPath(mask, QColor(0, 0, 0, 153));
}

}  // namespace onboarding

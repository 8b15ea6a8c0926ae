// The live screen's layout kept in step with the picture and the orientation.
#include "live/call_view.h"
#include "live/live_bottom_view.h"
#include "live/live_func_view.h"
#include "live/live_room_view_controller.h"
#include "live/live_screen_geometry.h"
#include "live/live_top_view.h"
#include "live/live_video_view.h"
#include "live/record_indication_lamp_view.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace live {
namespace {

// Wait between a fit and the moment rotation is allowed again; a further fit starts the wait over.
constexpr int kRotationAfterFitMs = 1000;

}  // namespace

// MARK: RefreshUI

void LiveRoomViewController::showIndicatorView(bool show) {
  // Whether the box has a parent is the shown state itself, so a repeated show or hide returns
  // early and neither restarts the animation nor lays the screen out again.
  auto apply = [show](LiveRoomViewController& screen) {
    auto* indicator = screen.indicatorView();
    QWidget* box = screen.indicatorBox_;
    if (show) {
      if (box->parentWidget()) return;
      box->setParent(&screen);
      // Qt leaves a widget hidden after setParent(), so the box has to be shown after it has
      // joined the screen; raise() then puts it above its siblings.
      box->show();
      box->raise();
      indicator->show();
      indicator->startAnimating();
      screen.layoutViews();
    } else {
      if (!box->parentWidget()) return;
      box->setParent(nullptr);
      indicator->stopAnimating();
    }
  };
  // On main at once: the next picture must find the indicator as this one left it.
  if (platform::MainQueue::isMain()) {
    apply(*this);
  } else {
    onMainQueue<LiveRoomViewController>(apply);
  }
}

// Fits the video area to the current picture's aspect: the width stays, the height follows. The
// task holds only a weak reference, so a screen that is gone by the time it runs is skipped.
void LiveRoomViewController::updateVideoFrame() {
  platform::MainQueue::async([weak = weakSelf()] {
    auto screen = weak.lock();
    // A fit that comes in behind the leave would turn the screens under it.
    if (!screen || screen->session().leaving()) return;
    auto& self = *screen;
    // A height of 0 means no portrait frame is recorded yet, as after recoverVideoFunctionView();
    // the current origin and the starting size then serve as the base for the fit.
    if (self.verticalVideoFrame_.height() == 0) {
      self.verticalVideoFrame_ =
          QRectF(self.videoView()->geometry().topLeft(), self.videoLayoutSize_);
    }
    const float h =
        LiveScreenGeometry::fittedVideoHeight(self.verticalVideoFrame_.width(), self.pictureSize_);
    // No picture size is known yet: the layout stays as it is.
    if (h <= 0) return;
    // The exact comparison works because the stored height is this same single-precision value. At
    // width 375, a 1280 by 720 picture gives 210.9375, and a later 1920 by 1080 one gives 210.9375
    // again, so no second fit follows.
    if (self.verticalVideoFrame_.height() != h) {
      platform::Application::shared().setAllowRotation(false);
      self.setVideoTouchable(false);
      self.reRenderEaglView(float(self.verticalVideoFrame_.width()), h);
      self.playEaglView()->showYUV(self.pictureSize_.width(), self.pictureSize_.height());
      // The new size has to be stored before layoutViews() runs; the portrait frame is recorded
      // after it, because the layout may have moved the view's origin.
      self.videoLayoutSize_ = QSizeF(self.verticalVideoFrame_.width(), h);
      self.bottomView()->refresh(self.devModel());
      self.layoutViews();
      self.verticalVideoFrame_ =
          QRectF(self.videoView()->geometry().topLeft(), self.videoLayoutSize_);
      self.functionView()->refreshUI(self.devModel());
      // A timer left from an earlier fit is dropped, or it would allow rotation too soon after
      // this one.
      self.rotationAfterFit_.cancel();
      self.rotationAfterFit_ = platform::MainQueue::after(kRotationAfterFitMs, [weak] {
        if (auto later = weak.lock()) {
          later->setVideoTouchable(true);
          later->beginRotation();
        }
      });
    } else if (self.functionView()->isClearup()) {
      // The size already fits, but the function view reports itself cleared, so the controls are
      // laid out and refreshed without touching the picture.
      self.bottomView()->refresh(self.devModel());
      self.layoutViews();
      self.functionView()->refreshUI(self.devModel());
    }
  });
}

// Places the picture inside a box of the given size, scaled by height or width depending on
// isLandscape_, which therefore has to be up to date before the call.
void LiveRoomViewController::reRenderEaglView(float width, float height) {
  setVideoTouchable(false);
  const QRectF frame = LiveScreenGeometry::pictureFrame(width, height, pictureSize_, isLandscape_);
  auto* picture = playEaglView();
  // Zooming leaves this flag false; it is set again before the new geometry and the layout pass.
  picture->setAllowSetScreen(true);
  picture->setGeometry(frame.toRect());
  picture->layoutSubviews();
  setVideoTouchable(true);
}

// Unlike updateVideoFrame(), this works at once on the calling thread, and only while the function
// view reports itself cleared.
void LiveRoomViewController::updateOtherView() {
  if (!functionView()->isClearup()) return;
  bottomView()->refresh(devModel());
  layoutViews();
  functionView()->refreshUI(devModel());
}

// Nothing is divided by time here, so the counts must already cover one second: 1536 video bytes
// read "v:1.50kB/s".
void LiveRoomViewController::updateSpeedLabel(int64_t videoBytes, int64_t audioBytes) {
  topView()->refreshSpeedLabel(QString::asprintf("v:%.2fkB/s", double(videoBytes) / 1024.0),
                               QString::asprintf("a:%.2fkB/s", double(audioBytes) / 1024.0));
}

void LiveRoomViewController::recoverVideoFunctionView() {
  platform::MainQueue::async([weak = weakSelf()] {
    auto screen = weak.lock();
    if (!screen) return;
    const QSize size = screenSize();
    screen->videoLayoutSize_ = QSizeF(int(size.width()), int(screen->defaultVideoHeight_));
    // Emptying the frame makes the next updateVideoFrame() start from the default size set above
    // instead of the old picture's fit.
    screen->verticalVideoFrame_ = QRectF();
    screen->videoFullScreen_ = false;
    screen->layoutViews();
    screen->playEaglView()->setGeometry(0, 0, size.width(), int(screen->defaultVideoHeight_));
    screen->functionView()->clearupUI();
  });
}

void LiveRoomViewController::recoverTopView() {
  resetCountLengths();
  topView()->recoverUI();
}

// MARK: Landscape

void LiveRoomViewController::beginRotation() {
  // A ringing doorbell call holds portrait; its decline or answer decides afterwards.
  if (CallView::isRinging()) return;
  platform::Application::shared().setAllowRotation(true);
}

// Forces the screen back to portrait. The zoom goes first, so the turn starts from an unzoomed
// picture, and rotation is disallowed before the orientation is set.
void LiveRoomViewController::endRotation() {
  videoView()->cancleZoom();
  isLandscape_ = false;
  if (auto* window = hostWindow()) window->setStatusBarHidden(false);
  platform::Application::shared().setAllowRotation(false);
  rotationPortrait();
  ui::DeviceOrientation::attemptRotationToDeviceOrientation();
  // The screen going away hears no size transition: the bars come back here.
  if (videoFullScreen_) updateToVerticalFrame();
}

void LiveRoomViewController::rotationPortrait() {
  // Nothing is forced when portrait is already the recorded orientation. The record itself is
  // updated in statusBarOrientatianDidChange(), not here.
  if (curInterfaceOrientation_ == ui::InterfaceOrientationPortrait) return;
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  ui::DeviceOrientation::setStatusBarOrientation(ui::InterfaceOrientationPortrait);
}

void LiveRoomViewController::updateTolandscapeFrame() {
  if (auto* window = hostWindow()) window->setStatusBarHidden(true);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
  // Set before the layout pass; endRotation() also reads it to decide whether the bars must be
  // brought back.
  videoFullScreen_ = true;
  bottomView()->hide();
  layoutViews();
}

void LiveRoomViewController::updateToVerticalFrame() {
  if (auto* window = hostWindow()) window->setStatusBarHidden(false);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
  videoFullScreen_ = false;
  // Never fitted: the area keeps its starting size rather than none.
  if (!verticalVideoFrame_.isEmpty()) videoLayoutSize_ = verticalVideoFrame_.size();
  // show() comes before refresh(), so that refresh() has the last word on visibility.
  bottomView()->show();
  // Shown unless the device has no playback to offer.
  bottomView()->refresh(devModel());
  layoutViews();
}

void LiveRoomViewController::viewWillTransitionToSize(const QSize& size) {
  // Equal sides count as portrait.
  if (size.width() > size.height()) {
    updateTolandscapeFrame();
  } else {
    updateToVerticalFrame();
  }
}

void LiveRoomViewController::statusBarOrientatianWillChange() {
  videoView()->cancleZoom();
  isWillChangeOrientation_ = true;
  hiddenTopAlertView();
}

void LiveRoomViewController::statusBarOrientatianDidChange() {
  // Every did-change ends the announced change, acted on or not: a banner waits no longer.
  isWillChangeOrientation_ = false;
  const int o = ui::DeviceOrientation::statusBarOrientation();
  if (o != ui::InterfaceOrientationPortrait && o != ui::InterfaceOrientationLandscapeLeft &&
      o != ui::InterfaceOrientationLandscapeRight) {
    return;
  }
  // A repeated notice for the same orientation ends here, so the picture is not placed twice.
  if (o == curInterfaceOrientation_) return;
  // reRenderEaglView() reads this flag, so it has to change before the call below.
  isLandscape_ = o != ui::InterfaceOrientationPortrait;
  curInterfaceOrientation_ = o;
  const QSize screen = screenSize();
  // Landscape uses the whole screen; portrait returns to the fitted frame, or to the current
  // layout size if no picture was ever fitted.
  const QSizeF box = isLandscape_                    ? QSizeF(screen)
                     : verticalVideoFrame_.isEmpty() ? videoLayoutSize_
                                                     : verticalVideoFrame_.size();
  reRenderEaglView(float(box.width()), float(box.height()));
}

}  // namespace live

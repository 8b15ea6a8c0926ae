/*
 * Runs one showing of the snapshots, from the tapped thumbnail to the dismissal. open() fills in
 * the data and presents the browser; once presented, it works out the thumbnail's frame and starts
 * the paged view, which does the paging and the animation. The paged view reports back through its
 * delegate calls: shown turns the backdrop black and hides the status bar, about to hide undoes
 * both, and hidden dismisses the browser. The list, start index and thumbnail must be set before
 * presenting.
 */
#include "qv_photo_browse_view_controller.h"

#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"
#include "qv_global_status.h"
#include "ui_foundation/select_mask_view.h"

namespace media_library {

namespace {

void setStatusBarHidden(bool hidden) {
  if (auto* window = ui::Window::keyWindow()) window->setStatusBarHidden(hidden);
}

}  // namespace

QvPhotoBrowseViewController::QvPhotoBrowseViewController() {
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

QvPhotoBrowseViewController::~QvPhotoBrowseViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  DLOG("QvPhotoBrowseViewController destroyed");
}

void QvPhotoBrowseViewController::open(
    std::vector<events::DeviceEventModelPtr> events, int64_t startIndex, QWidget* startImageView,
    std::weak_ptr<QvPhotoBrowseViewControllerDelegate> delegate) {
  // This pointer is the only owner until the browser is presented, so when nothing can be opened
  // the browser is destroyed on return.
  auto browser = std::make_shared<QvPhotoBrowseViewController>();
  browser->setDataSource(std::move(events));
  browser->setStartIndex(startIndex);
  browser->setStartImageView(startImageView);
  browser->setDelegate(std::move(delegate));
  browser->showPhotoBrowseViewController();
}

void QvPhotoBrowseViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  DLOG("snapshot browser: picture %lld of %zu", static_cast<long long>(startIndex_ + 1),
       dataSource_.size());
  auto* window = ui::Window::keyWindow();
  // Read now, while the bar is still up: it is hidden once the pictures show, yet
  // getCurrentImageViewFrameWithIndexPath() needs the height later.
  statusBarHeight_ = window && !window->isStatusBarHidden() ? ui::Style::kStatusBarHeight : 0;
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet("background: transparent;");
  backView();
  // A strong pointer in the observer would keep the browser alive, and the destructor that removes
  // the observer would not run.
  std::weak_ptr<QvPhotoBrowseViewController> weak =
      std::static_pointer_cast<QvPhotoBrowseViewController>(shared_from_this());
  platform::NotificationCenter::defaultCenter().addObserver(
      this, ui::DeviceOrientation::kDeviceOrientationDidChangeNotification,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->deviceOrientationDidChange();
      });
}

QWidget* QvPhotoBrowseViewController::backView() {
  if (!backView_) {
    backView_ = new QWidget(this);
    backView_->setGeometry(QRect(QPoint(), ui::Screen::size()));
    backView_->show();
    setBackdrop(Qt::transparent);
  }
  return backView_;
}

// Needs backView_ to exist. A colour with zero alpha also turns the fill off, so the screen
// beneath shows through.
void QvPhotoBrowseViewController::setBackdrop(const QColor& color) {
  QPalette palette = backView_->palette();
  palette.setColor(QPalette::Window, color);
  backView_->setPalette(palette);
  backView_->setAutoFillBackground(color.alpha() > 0);
  backView_->update();
}

// Created on first use and kept. The view gets this browser both as its delegate and as the
// controller that presents the share chooser.
ShowEventImageView* QvPhotoBrowseViewController::eventImageView() {
  if (!eventImageView_) {
    eventImageView_ = new ShowEventImageView;
    eventImageView_->setParent(this);
    // The qualified call just hides the widget; the view's own hide() would run the closing fade
    // and report to the delegate.
    eventImageView_->QWidget::hide();
    eventImageView_->setDelegate(this);
    eventImageView_->setCurViewController(shared_from_this());
    // The focus given to the browser as it comes up is the pages'.
    setFocusProxy(eventImageView_);
  }
  return eventImageView_;
}

void QvPhotoBrowseViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (backView_) backView_->setGeometry(QRect(QPoint(), ui::Screen::size()));
}

void QvPhotoBrowseViewController::showPhotoBrowseViewController() {
  if (startIndex_ < 0 || size_t(startIndex_) >= dataSource_.size()) return;
  auto* window = ui::Window::keyWindow();
  ui::ViewController* root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  auto self = std::static_pointer_cast<QvPhotoBrowseViewController>(shared_from_this());
  // The callback's copy of self keeps the browser alive until the paged view has been started.
  root->presentViewController(self, false, [self] { self->dealShowPhotoBrowseViewController(); });
}

void QvPhotoBrowseViewController::hidePhotoBrowseViewController() { dismissViewController(false); }

// Undoes one layer per key press: the open menu first, then the pictures with their closing fade,
// and the bare browser only when neither is up. It returns true in each case.
bool QvPhotoBrowseViewController::keyboardBack() {
  if (eventImageView_ && eventImageView_->selectMaskView()->isMenuShown()) {
    eventImageView_->selectMaskView()->hideMenuView();
  } else if (eventImageView_ && eventImageView_->isShowing()) {
    eventImageView_->hide();
  } else {
    hidePhotoBrowseViewController();
  }
  return true;
}

void QvPhotoBrowseViewController::dealShowPhotoBrowseViewController() {
  // The pointer is a QPointer, so it also turns null if the thumbnail's widget was destroyed while
  // the browser was being presented.
  if (!startImageView_) {
    hidePhotoBrowseViewController();
    return;
  }
  const QRect start(startImageView_->mapTo(startImageView_->window(), QPoint()),
                    startImageView_->size());
  // The thumbnail is no child of the browser, so its position goes through window coordinates into
  // the browser's own.
  const QRect inHere(mapFrom(window(), start.topLeft()), start.size());
  auto& status = QvGlobalStatus::shareManager();
  // Both flags must be set before showimage(), which lays out the strip and so may build the first
  // page at once.
  status.isFirstOpen = true;
  status.isPlaceholderFirstOpen = true;
  QImage thumbnail;
  if (auto* image = qobject_cast<ui::ImageView*>(startImageView_.data()))
    thumbnail = image->image().toImage();
  eventImageView()->showimage(thumbnail, inHere, startIndex_, dataSource_, this);
}

void QvPhotoBrowseViewController::deviceOrientationDidChange() {
  if (eventImageView_ && eventImageView_->isShowing())
    eventImageView_->updateViewWithDeviceOrientation(ui::DeviceOrientation::orientation());
}

// Gives the rectangle the picture flies back to, in the browser's coordinates. Without a delegate
// or a path it is empty, and when the delegate names no view it stays without size.
QRect QvPhotoBrowseViewController::getCurrentImageViewFrameWithIndexPath(
    const std::optional<ui::IndexPath>& path) {
  auto delegate = delegate_.lock();
  if (!delegate || !path) return {};
  double offset = 0;
  QRect rect;
  if (QWidget* view = delegate->getCurrentImageViewFrameWithIndexPath(*path, &offset))
    rect = QRect(mapFrom(window(), view->mapTo(view->window(), QPoint())), view->size());
  // With an offset of 12 and a status bar height of 20, a view found at y 300 yields a frame at y
  // 332.
  rect.translate(0, int(offset + statusBarHeight_));
  return rect;
}

// Comes when the fade-in ends; until then the backdrop is transparent and the opener's screen
// stays visible behind the pictures.
void QvPhotoBrowseViewController::eventImageViewDidShow() {
  setBackdrop(Qt::black);
  setStatusBarHidden(true);
}

void QvPhotoBrowseViewController::eventImageViewWillHide() {
  setBackdrop(Qt::transparent);
  setStatusBarHidden(false);
}

void QvPhotoBrowseViewController::eventImageViewDidHide() { hidePhotoBrowseViewController(); }

// Covers a dismissal that skips eventImageViewWillHide(), so the app does not get its screen back
// without a status bar.
void QvPhotoBrowseViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  setStatusBarHidden(false);
}

}  // namespace media_library

/*
 * Shows one event's snapshot on a page, reading it from the disk cache when it decodes there and
 * downloading it otherwise; without a usable address the placeholder stands in. Each route sets
 * the image, works out a target frame from the current page size, places or animates the picture
 * in the zoom view and then emits pageShown. Two flags in the shared QvGlobalStatus decide whether
 * the picture grows out of the tapped thumbnail, and a page that has an address clears both.
 */
#include "event_list_collection_view_cell1.h"

#include <QFile>
#include <QUrl>

#include "image_zoom_scroll_view.h"
#include "platform/dlog.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "qv_global_status.h"
#include "snapshot_page_geometry.h"
#include "snapshot_url.h"

namespace media_library {

namespace {

QImage placeholder() {
  return ui::Image::named(EventListCollectionViewCell1::kPlaceholder).toImage();
}

}  // namespace

EventListCollectionViewCell1::EventListCollectionViewCell1()
    : ui::CollectionViewCell(getString()),
      screenWidth_(ui::Screen::size().width()),
      screenHeight_(ui::Screen::size().height()),
      backView_(new QWidget(this)),
      zoom_(new ImageZoomScrollView(backView_)),
      indicator_(new ui::ActivityIndicatorView(
          ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, backView_)) {
  indicator_->setColor(Qt::lightGray);
  indicator_->setHidesWhenStopped(true);
  // The spinner is stacked above the zoom view, so without this it would take the taps meant for
  // the picture.
  indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layoutPage();
  // Touches land on the zoom view; its viewport sees them all, before the picture scrolls.
  auto* doubleTap = new ui::TapGestureRecognizer(
      zoom_->viewport(), [this](ui::GestureRecognizer& g) { handleDoubleTap(g.locationInView()); },
      2);
  auto* singleTap =
      new ui::TapGestureRecognizer(zoom_->viewport(), [this](auto&) { handleSingleTap(); });
  // A single tap closes the page, so it must wait until a second tap is ruled out; otherwise the
  // first half of a double tap would close it.
  singleTap->requireGestureRecognizerToFail(doubleTap);
}

void EventListCollectionViewCell1::layoutPage() {
  backView_->setGeometry(0, 0, int(screenWidth_) + 20, int(screenHeight_));
  zoom_->setGeometry(0, 0, int(screenWidth_), int(screenHeight_));
  // Centred on the visible page, which is 20 points narrower than the back view.
  indicator_->setGeometry(-10, 0, backView_->width(), backView_->height());
}

// Only the size of `frame` counts; its position is worked out again in whole points. On a 400 x
// 800 page a 400 x 225 frame lands at (0, 287), since 575 / 2 is cut to 287.
QRect EventListCollectionViewCell1::onPage(const QRectF& frame) const {
  const QSize size = frame.size().toSize();
  return QRect(
      QPoint((int(screenWidth_) - size.width()) / 2, (int(screenHeight_) - size.height()) / 2),
      size);
}

void EventListCollectionViewCell1::placeImage(const QRect& frame) {
  // An animation still running would go on moving the picture away from the frame set next.
  ui::finishAnimations(zoom_->imageView());
  zoom_->setZoomViewFrame(frame);
}

void EventListCollectionViewCell1::updateDeviceOrientation(qint64 orientation) {
  // 1 is upright, 3 and 4 are sideways; other values leave the page and the remembered orientation
  // as they were.
  if (orientation != 1 && orientation != 3 && orientation != 4) return;
  curDeviceOrientation_ = orientation;
  const QSize screen = ui::Screen::size();
  const bool portrait = orientation == 1;
  screenWidth_ = portrait ? screen.width() : screen.height();
  screenHeight_ = portrait ? screen.height() : screen.width();
  zoom_->setZoomScale(1.0);
  layoutPage();
}

void EventListCollectionViewCell1::setZoomable(bool zoomable) {
  zoomable_ = zoomable;
  // A maximum of 1 equals the zoom view's minimum, which leaves no range to zoom in.
  zoom_->setMaximumZoomScale(zoomable ? 3.0 : 1.0);
}

void EventListCollectionViewCell1::refreshUIWithModel(const events::DeviceEventModel& model,
                                                      qint64 startIndex, const QRect& startRect) {
  startIndex_ = startIndex;
  startRect_ = startRect;
  // Whatever the cell showed before is not this page's.
  loader_.cancel();
  loading_ = false;
  picture_ = QImage();
  zoom_->setZoomScale(1.0);
  const auto url = snapshotUrl(model);
  if (!url) {
    indicator_->stopAnimating();
    showPlaceholder(false);
    emit pageShown();
    return;
  }
  const QString onDisk = platform::WebImageManager::shared().diskPathFor(*url);
  // A cached file that cannot be decoded counts as absent, and the picture is downloaded again.
  if (QImage stored(onDisk); !onDisk.isEmpty() && !stored.isNull()) {
    showExistsImage(stored);
    return;
  }
  auto& status = QvGlobalStatus::shareManager();
  // Cleared before the download, so a cached page shown later does not play the opening growth.
  status.isFirstOpen = false;
  indicator_->startAnimating();
  zoom_->imageView()->setImage(ui::Image(placeholder()));
  // Set before the request, because the callback clears it and has to have the last word.
  loading_ = true;
  loader_.setImageWithURL(*url, [this](const QImage& image) {
    loading_ = false;
    indicator_->stopAnimating();
    changeImageViewSize(image);
  });
}

void EventListCollectionViewCell1::showExistsImage(const QImage& picture) {
  picture_ = picture;
  auto* view = zoom_->imageView();
  view->setImage(ui::Image(picture));
  const QRect target = onPage(SnapshotPageGeometry::fitFrame(picture.size(), pageSize()));
  auto& status = QvGlobalStatus::shareManager();
  if (status.isFirstOpen) {
    status.isFirstOpen = false;
    zoom_->updateImageViewFromFrame(startRect_, target);
  } else {
    placeImage(target);
  }
  setZoomable(true);
  status.isPlaceholderFirstOpen = false;
  emit pageShown();
}

void EventListCollectionViewCell1::changeImageViewSize(const QImage& picture) {
  auto& status = QvGlobalStatus::shareManager();
  // Empty sizes are caught here because the start frame below divides by the picture's width.
  // `picture_` stays null, so getImage() reports no picture.
  if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
    showPlaceholder(status.isPlaceholderFirstOpen);
  } else {
    picture_ = picture;
    zoom_->imageView()->setImage(ui::Image(picture));
    const double w = startRect_.width();
    // The start frame has the thumbnail's width and the picture's proportions: a 1600 x 900
    // picture and a width of 100 give 100 x 56. Moved onto the target's centre, it grows from the
    // middle of the page.
    const QRect small(0, 0, int(w), int(w * picture.height() / picture.width()));
    const QRect target = onPage(SnapshotPageGeometry::fitFrame(picture.size(), pageSize()));
    setZoomable(true);
    zoom_->updateImageViewFromFrame(small.translated(target.center() - small.center()), target);
  }
  status.isPlaceholderFirstOpen = false;
  emit pageShown();
}

void EventListCollectionViewCell1::showPlaceholder(bool grow) {
  const QImage picture = placeholder();
  zoom_->imageView()->setImage(ui::Image(picture));
  setZoomable(false);
  const QRect target = onPage(SnapshotPageGeometry::placeholderFrame(picture.size(), pageSize()));
  if (grow)
    zoom_->updateImageViewFromFrame(startRect_, target);
  else
    placeImage(target);
}

void EventListCollectionViewCell1::handleDoubleTap(QPointF inViewport) {
  if (!zoomable_) return;
  auto* view = zoom_->imageView();
  // The image view's widget grows with the zoom, so the mapped point is divided by the scale to
  // get unzoomed coordinates: at scale 2, (300, 200) becomes (150, 100).
  const QPointF inPicture =
      QPointF(view->mapFrom(zoom_->viewport(), inViewport.toPoint())) / zoom_->zoomScale();
  zoom_->doubleClickWithPoint(inPicture, true);
}

void EventListCollectionViewCell1::handleSingleTap() {
  if (!delegate_) return;
  hideImageViewWithEndRect(delegate_->didClickSingleTapWithIndex(index_));
}

void EventListCollectionViewCell1::hideImageViewWithEndRect(const QRect& rect) {
  indicator_->stopAnimating();
  // Upright, only the picture flies to `rect`. In other orientations, and before one has been set,
  // `rect` is unused: the whole cell is animated out and then reset at once for its next use.
  if (curDeviceOrientation_ == 1) {
    zoom_->setZoomScale(1.0);
    ui::animateFrame(zoom_->imageView(), rect, 300);
    return;
  }
  ui::animateLook(this, {1, 1}, {0, 1.5}, 300, [this](bool) {
    ui::animateLook(this, {0, 1.5}, {1, 1}, 0);
  });
}

}  // namespace media_library

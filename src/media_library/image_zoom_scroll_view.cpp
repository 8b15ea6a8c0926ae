/*
 * Makes an image view the zoom view of a scroll view without bars or frame, with zoom limits that
 * the owner may narrow. Double taps and resets go through the base view's zoom calls, while the
 * opening movement changes the picture's frame directly.
 */
#include "image_zoom_scroll_view.h"

#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace media_library {

ImageZoomScrollView::ImageZoomScrollView(QWidget* parent)
    : ui::ScrollView(parent), imageView_(new ui::ImageView) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet("background: transparent;");
  imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  imageView_->resize(ui::Screen::size());
  setZoomView(imageView_);
  setMinimumZoomScale(1.0);
  setMaximumZoomScale(3.0);
  // A finished zoom settles the picture where it belongs; the base view keeps it centred while
  // smaller than the page, on whole points.
  connect(this, &ui::ScrollView::didEndZooming, this, [this] { setZoomScale(zoomScale()); });
}

void ImageZoomScrollView::doubleClickWithPoint(QPointF point, bool animated) {
  if (!isEnabled()) return;
  if (zoomScale() > minimumZoomScale()) {
    setZoomScale(minimumZoomScale(), animated);
    return;
  }
  // The part of the picture that fills the view at the maximum scale: a 300 x 600 view at 3 shows
  // 100 x 200, centred on the point.
  const QSizeF size(width() / maximumZoomScale(), height() / maximumZoomScale());
  zoomToRect(QRectF(point - QPointF(size.width(), size.height()) / 2, size), animated);
}

void ImageZoomScrollView::regainZoomScaleWitnAnimated(bool animated) {
  if (zoomScale() > minimumZoomScale()) setZoomScale(minimumZoomScale(), animated);
}

void ImageZoomScrollView::updateImageViewFromFrame(const QRect& from, const QRect& to) {
  // Finishing an earlier movement first keeps it from overriding the `from` frame.
  ui::finishAnimations(imageView_);
  setZoomViewFrame(from);
  ui::animateFrame(imageView_, to, 300);
}

}  // namespace media_library

/*
 * Paints one picture inside a widget. The setters store a value and ask for a repaint, and the
 * paint handler works everything out afresh from the stored values and the current size: clip,
 * background, target rectangle, then the picture, tinted or plain.
 */
#include "platform/ui/image_view.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

ImageView::ImageView(QWidget* parent) : ImageView(Image(), parent) {}

ImageView::ImageView(const Image& image, QWidget* parent) : QWidget(parent), image_(image) {
  // Pictures take no touches unless the owner turns them on (a tap recogniser does).
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!image.isNull()) resize(sizeHint());
}

void ImageView::setImage(const Image& image) {
  image_ = image;
  // The size hint follows the picture, so a layout has to ask again; the widget does not resize
  // itself here.
  updateGeometry();
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  update();
}

void ImageView::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void ImageView::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void ImageView::setTintColor(const QColor& color) {
  tint_ = color;
  update();
}

QSize ImageView::sizeHint() const { return image_.size().toSize(); }

void ImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    // Set before anything is painted, so the corners cut both background and picture.
    p.setClipPath(clip);
  }
  if (background_.alpha() > 0) p.fillRect(rect(), background_);
  if (image_.isNull()) return;
  const QSizeF natural = image_.size();
  QRectF target(rect());
  switch (mode_) {
    case ContentMode::ScaleToFill:
      break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      QSizeF s = natural;
      // A 100 by 50 picture in a 200 by 200 view fits as 200 by 100 at (0, 50), or fills as 400 by
      // 200 at (-100, 0), its overhang cut off at the view's edges.
      s.scale(size(), mode_ == ContentMode::ScaleAspectFit ? Qt::KeepAspectRatio
                                                           : Qt::KeepAspectRatioByExpanding);
      target = QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
      break;
    }
    case ContentMode::Center:
      target = QRectF(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2),
                      natural);
      break;
  }
  // A default QColor is invalid, so the picture keeps its own colours until a tint is set.
  if (tint_.isValid()) {
    image_.drawTinted(p, target, tint_);
  } else {
    image_.draw(p, target);
  }
}

}  // namespace ui

/*
 * Holds a picture either as a shared SVG renderer or as raster pixels, and paints whichever is
 * there. A lookup by name picks the form from the file's extension. Rasterising and tinting both
 * go through the same drawing routine, and a picture with neither form draws nothing.
 */
#include "platform/ui/image.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "platform/resources.h"

namespace ui {

Image::Image(QImage pixels) : pixels_(std::move(pixels)) {}

Image Image::named(const QString& name) {
  // Renderers are shared: the same icon is drawn by many rows and buttons.
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  Image image;
  const QString path = platform::Resources::imagePath(name);
  if (path.isEmpty()) return image;
  image.name_ = path;
  if (path.endsWith(QLatin1String(".svg"))) {
    // The static table keeps its own reference, so a renderer outlives the pictures using it and
    // later lookups of the path reuse it.
    auto& renderer = renderers[path];
    if (!renderer) renderer = std::make_shared<QSvgRenderer>(path);
    image.svg_ = renderer;
  } else {
    image.pixels_ = QImage(path);
  }
  return image;
}

bool Image::isNull() const { return !svg_ && pixels_.isNull(); }

QSizeF Image::size() const {
  if (svg_) return svg_->defaultSize();
  return QSizeF(pixels_.size()) / pixels_.devicePixelRatio();
}

void Image::draw(QPainter& painter, const QRectF& target) const {
  if (svg_) {
    svg_->render(&painter, target);
  } else if (!pixels_.isNull()) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, pixels_);
    painter.restore();
  }
}

void Image::drawTinted(QPainter& painter, const QRectF& target, const QColor& tint) const {
  const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
  QImage shape = toImage(target.size(), scale);
  if (shape.isNull()) return;
  QPainter fill(&shape);
  // SourceIn keeps the alpha already in the shape, so the tint shows only where the picture does,
  // soft edges included.
  fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
  fill.fillRect(QRectF(QPointF(0, 0), target.size()), tint);
  fill.end();
  painter.drawImage(target, shape);
}

QImage Image::toImage(QSizeF size, qreal scale) const {
  if (isNull()) return {};
  if (!size.isValid() || size.isEmpty()) size = this->size();
  // 24 by 24 points at scale 2 gives 48 by 48 pixels; the ratio set next lets the painter keep
  // working in points.
  QImage out((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(scale);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QRectF(QPointF(0, 0), size));
  return out;
}

bool Image::operator==(const Image& other) const {
  return svg_ == other.svg_ && pixels_ == other.pixels_ && name_ == other.name_;
}

}  // namespace ui

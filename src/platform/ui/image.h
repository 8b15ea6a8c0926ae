#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace ui {

// A picture by name from the app's resources, or made from pixels. SVG pictures are drawn as
// vectors at whatever size and screen scale they are painted, so icons stay sharp.
class Image {
 public:
  Image() = default;
  explicit Image(QImage pixels);
  // The resource picture of that name ("back_btn_w"); null when there is none.
  static Image named(const QString& name);

  bool isNull() const;
  // Natural size in points.
  QSizeF size() const;
  void draw(QPainter& painter, const QRectF& target) const;
  // Draws the picture's shape filled with one colour (tab icons, tinted glyphs).
  void drawTinted(QPainter& painter, const QRectF& target, const QColor& tint) const;
  // Pixels at `size` points for the given device scale.
  QImage toImage(QSizeF size = {}, qreal scale = 1) const;

  bool operator==(const Image& other) const;

 private:
  std::shared_ptr<QSvgRenderer> svg_;
  QImage pixels_;
  QString name_;
};

}  // namespace ui

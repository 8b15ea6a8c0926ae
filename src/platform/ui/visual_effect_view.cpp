#include "platform/ui/visual_effect_view.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace ui {
namespace {

constexpr int kDownscale = 4;  // the blur runs on a quarter-size copy
constexpr int kRadius = 3;     // box radius in quarter-size pixels; three passes look Gaussian
constexpr int kPasses = 3;
const QColor kDarkTint(17, 17, 17, 150);

// One box-blur pass along rows (horizontal) or columns of a premultiplied ARGB image.
void boxBlur(QImage& image, bool horizontal) {
  const int w = image.width(), h = image.height();
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  std::vector<QRgb> source(length);
  for (int line = 0; line < lines; ++line) {
    const auto pixel = [&](int i) -> QRgb& {
      return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? line : i))[horizontal ? i : line];
    };
    for (int i = 0; i < length; ++i) source[i] = pixel(i);
    int sum[4] = {0, 0, 0, 0};
    const auto add = [&](int i, int sign) {
      const QRgb c = source[std::clamp(i, 0, length - 1)];
      sum[0] += sign * qAlpha(c);
      sum[1] += sign * qRed(c);
      sum[2] += sign * qGreen(c);
      sum[3] += sign * qBlue(c);
    };
    for (int i = -kRadius; i <= kRadius; ++i) add(i, 1);
    const int span = 2 * kRadius + 1;
    for (int i = 0; i < length; ++i) {
      pixel(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
      add(i - kRadius, -1);
      add(i + kRadius + 1, 1);
    }
  }
}

QImage blurred(const QImage& sharp) {
  const QSize small = (sharp.size() / kDownscale).expandedTo(QSize(1, 1));
  QImage image = sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int pass = 0; pass < kPasses; ++pass) {
    boxBlur(image, true);
    boxBlur(image, false);
  }
  return image.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

VisualEffectView::VisualEffectView(QWidget* parent) : QWidget(parent) {}

QImage VisualEffectView::backdrop() const {
  const qreal scale = devicePixelRatioF();
  QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  if (image.isNull()) return image;
  QPainter painter(&image);
  // From the window down to this view: each ancestor's own paint, then those of its children
  // that lie below the branch leading here, each with everything inside it.
  std::vector<const QWidget*> chain;
  for (const QWidget* w = this; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    chain.insert(chain.begin(), w);
  }
  const QRect here(QPoint(0, 0), size());
  const auto paint = [&](const QWidget* widget, QWidget::RenderFlags flags) {
    if (!widget->isVisible()) return;
    const QPoint origin = mapFrom(chain.front(), widget->mapTo(chain.front(), QPoint(0, 0)));
    const QRect source = here.translated(-origin).intersected(widget->rect());
    if (source.isEmpty()) return;
    // Only windows and views that fill their background have one to draw.
    if (widget->isWindow() || widget->autoFillBackground()) flags |= QWidget::DrawWindowBackground;
    const_cast<QWidget*>(widget)->render(&painter, origin + source.topLeft(), QRegion(source),
                                         flags);
  };
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const QWidget* ancestor = chain[i];
    paint(ancestor, {});
    for (const QObject* child : ancestor->children()) {
      if (child == chain[i + 1]) break;
      if (child->isWidgetType()) paint(static_cast<const QWidget*>(child), QWidget::DrawChildren);
    }
  }
  return image;
}

void VisualEffectView::paintEvent(QPaintEvent*) {
  const QImage behind = backdrop();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), blurred(behind));
  painter.fillRect(rect(), kDarkTint);
}

}  // namespace ui

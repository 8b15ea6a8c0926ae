#include "platform/ui/dimming_layer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The veil at brightness 0: the darkest screen still shows its content, as a phone's does.
constexpr double kDarkestVeil = 0.8;

}  // namespace

DimmingLayer::DimmingLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void DimmingLayer::setBrightness(double brightness) {
  brightness_ = std::isnan(brightness) ? 1.0 : std::clamp(brightness, 0.0, 1.0);
  setVisible(brightness_ < 1.0);
  update();
}

void DimmingLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float((1.0 - brightness_) * kDarkestVeil)));
}

}  // namespace ui

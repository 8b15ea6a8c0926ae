#pragma once

#include <QWidget>

namespace ui {

// The screen's brightness on a desktop: a black veil over the whole window, the darker the
// lower the brightness. It only paints; touches go through it.
class DimmingLayer : public QWidget {
  Q_OBJECT

 public:
  explicit DimmingLayer(QWidget* parent = nullptr);

  // 0.0 (darkest) to 1.0 (no veil); other values are clamped.
  double brightness() const { return brightness_; }
  void setBrightness(double brightness);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double brightness_ = 1.0;
};

}  // namespace ui

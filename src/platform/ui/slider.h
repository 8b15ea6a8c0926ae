#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A horizontal slider over a range of floats. Touching it sends `touchDown` (and moves the
// thumb to the touch), dragging sends `valueChanged`, letting go sends `touchUpInside`. Values
// set in code send nothing. It is a Tab stop: Left and Right (Down and Up) move it a step, Page Up
// and Page Down a tenth of its range, Home and End to its ends, each as a touch and a drag there.
class Slider : public QWidget {
  Q_OBJECT

 public:
  explicit Slider(QWidget* parent = nullptr);

  float value() const { return value_; }
  void setValue(float value);
  float minimumValue() const { return minimum_; }
  float maximumValue() const { return maximum_; }
  void setMinimumValue(float minimum);
  void setMaximumValue(float maximum);
  void setTrackColors(const QColor& minimum, const QColor& maximum);
  void setThumbColor(const QColor& color);
  bool isTracking() const { return tracking_; }
  // The value at x (in the slider's points), as a touch there would set it.
  float valueAt(qreal x) const;

 signals:
  void touchDown();
  void valueChanged();
  void touchUpInside();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr qreal kThumb = 16;
  float clamp(float value) const;

  float value_ = 0;
  float minimum_ = 0;
  float maximum_ = 1;
  bool tracking_ = false;
  QColor minimumTrack_{18, 150, 219};
  QColor maximumTrack_{255, 255, 255, 120};
  QColor thumb_ = Qt::white;
};

}  // namespace ui

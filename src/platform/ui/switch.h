#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

// An on/off switch, 51 × 31 points. A tap, or Space or Enter once Tab reached it, flips it and
// sends `valueChanged`; `setOn` in code moves it without sending anything.
class Switch : public QWidget {
  Q_OBJECT

 public:
  explicit Switch(QWidget* parent = nullptr);

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  void setOnTintColor(const QColor& color);
  QSize sizeHint() const override { return {51, 31}; }

 signals:
  void valueChanged(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool on_ = false;
  qreal position_ = 0;  // 0 off … 1 on, follows the animation
  QColor onTint_;
  QVariantAnimation animation_;
};

}  // namespace ui

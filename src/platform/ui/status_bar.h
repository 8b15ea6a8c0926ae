#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// The phone's status line at the top of the window: time, signal and battery. It only paints;
// touches go through it.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::white;
};

}  // namespace ui

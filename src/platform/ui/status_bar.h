#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// The strip at the top of the window where a phone shows its status. A desktop has its own
// clock, network and battery, so it paints nothing of them: the colour behind it shows, and it
// keeps the content colour the screen's status bar style asks for. Touches go through it.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);
  void setColor(const QColor& color) { color_ = color; }
  QColor color() const { return color_; }

 private:
  QColor color_ = Qt::white;
};

}  // namespace ui

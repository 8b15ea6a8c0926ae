#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A plain view with the look the screens give their boxes: a fill colour (clear by default),
// rounded corners and a border. Children are not clipped to the corners.
class View : public QWidget {
  Q_OBJECT

 public:
  explicit View(QWidget* parent = nullptr);

  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }
  void setCornerRadius(qreal radius);
  qreal cornerRadius() const { return radius_; }
  void setBorder(qreal width, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_ = Qt::transparent;
  qreal radius_ = 0;
  qreal borderWidth_ = 0;
  QColor borderColor_;
};

}  // namespace ui

#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

// One turning wheel of a picker: a looping column of texts drawn on a cylinder, the row in the
// middle being the chosen one. A drag turns it (a quick one keeps turning a little), the mouse
// wheel turns it a row per notch, and a tap on a row above or below the middle turns that row
// to the middle; Up and Down turn it a row. It always comes to rest on a whole row.
class PickerWheel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 34;

  explicit PickerWheel(QStringList items, QWidget* parent = nullptr);

  int numberOfRows() const { return int(items_.size()); }
  // The row at the middle, or the one the wheel is coming to rest on.
  int selectedRow() const;
  // Turns to `row` without telling anyone.
  void selectRow(int row, bool animated);
  void setTextAlignment(Qt::Alignment alignment);
  bool isTurning() const;

 signals:
  // The user turned the wheel and it came to rest on another row.
  void selectedRowChanged(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int rowAt(qreal position) const;
  void turnTo(qreal target, int ms);
  void cameToRest();

  QStringList items_;
  Qt::Alignment alignment_ = Qt::AlignHCenter;
  qreal position_ = 0;  // the row at the middle, in rows; fractional while turning
  qreal target_ = 0;
  int restingRow_ = 0;  // where the wheel last came to rest
  QVariantAnimation turn_;
  bool pressed_ = false;
  bool dragged_ = false;
  QPointF pressAt_;
  qreal pressPosition_ = 0;
  qreal lastY_ = 0;
  qreal velocity_ = 0;  // rows per second at the last move
  int wheelAngle_ = 0;  // mouse-wheel turn not yet worth a row
  QElapsedTimer clock_;
};

}  // namespace ui

#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace ui {

// A row of segments of which one is selected. A tap on another segment, or Left and Right once
// Tab reached it, selects it and sends `valueChanged`; setting the index in code sends nothing.
class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

  int numberOfSegments() const { return int(titles_.size()); }
  QString titleForSegment(int index) const { return titles_.value(index); }
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  void setTintColor(const QColor& color);
  void setTitleColors(const QColor& normal, const QColor& selected);
  void setTitleFont(const QFont& font);
  void setBackgroundColor(const QColor& color);
  QSize sizeHint() const override;
  void sizeToFit() { resize(sizeHint()); }
  // The segment under `point`, or -1.
  int segmentAt(QPoint point) const;

 signals:
  void valueChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF segmentRect(int index) const;
  void choose(int index);

  QStringList titles_;
  int selected_ = 0;
  QColor tint_{18, 150, 219};
  QColor normalTitle_;
  QColor selectedTitle_{255, 255, 255};
  QColor background_ = Qt::transparent;
  QFont font_;
};

}  // namespace ui

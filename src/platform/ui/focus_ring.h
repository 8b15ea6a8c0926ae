#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;

namespace ui {

// The ring that marks the control keys go to: drawn inside `widget`'s bounds (rounded by
// `radius`) while it has the focus, by the control's own paint. Desktop users move through a
// screen with Tab and need to see where they are.
void drawFocusRing(QWidget& widget, double radius = 4);

// The ring on `box`, drawn with `painter`: for a control of several parts, around one of them.
void drawFocusRing(QPainter& painter, const QRectF& box, double radius = 4);

// The ring drawn over everything inside `owner`, for a control its own parts cover (a list's
// row): a view above them that shows while the owner has the focus the keys moved to it.
class FocusRingView : public QWidget {
 public:
  explicit FocusRingView(QWidget* owner);
  // Called by the owner as the focus comes and goes.
  void follow(bool focused);
  // The ring goes round `part` of the owner, wherever it is laid out, with corners of `radius`.
  void drawAround(QWidget* part, double radius);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> part_;
  double radius_ = 0;
};

}  // namespace ui

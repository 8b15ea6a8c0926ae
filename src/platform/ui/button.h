#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QMarginsF>
#include <QString>

#include "platform/ui/image.h"

namespace ui {

// A button with the platform's per-state look: a title, title colour, image and background
// image for the normal, highlighted (pressed), selected and disabled states, each falling
// back to the normal one. The image sits left of the title and the pair is centred.
// `pressed` is the touch-down action and `clicked` the touch-up-inside one.
//
// Every touch action passes the button's tap guard: with an interval set, an action that
// comes sooner than that after the last accepted one is dropped (the button still shows the
// touch). Without an interval, the default, every action goes out.
class Button : public QAbstractButton {
  Q_OBJECT

 public:
  enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

  explicit Button(QWidget* parent = nullptr);

  void setTitle(const QString& title, State state = Normal);
  QString title(State state = Normal) const;
  QString currentTitle() const;
  void setTitleColor(const QColor& color, State state = Normal);
  QColor titleColor(State state = Normal) const;
  void setImage(const Image& image, State state = Normal);
  Image image(State state = Normal) const;
  Image currentImage() const;
  void setBackgroundImage(const Image& image, State state = Normal);
  void setBackgroundColor(const QColor& color, State state = Normal);
  // Invalid while none is set for the state or the normal one.
  QColor backgroundColor(State state = Normal) const;
  // Rounds the fill and clips the background picture to the corners.
  void setCornerRadius(qreal radius);
  void setBorder(qreal width, const QColor& color);
  void setTitleFont(const QFont& font);
  // Space between image and title when both are shown.
  void setSpacing(qreal spacing);
  // Move the image and the title from their places side by side, the platform's way: each
  // shifts across by half its left inset minus its right one, and down by half its top inset
  // minus its bottom one. With insets set the pair is never squeezed into the button's width,
  // so a title can be lifted under its image and centred there.
  void setImageEdgeInsets(const QMarginsF& insets);
  void setTitleEdgeInsets(const QMarginsF& insets);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return isDown(); }
  State state() const;

  QSize sizeHint() const override;
  // Resizes to the content with a small margin.
  void sizeToFit();

  // The least time in seconds between two accepted actions; 0 for none.
  double responeIimeInerval() const { return responeIimeInerval_; }
  void setResponeIimeInerval(double seconds) { responeIimeInerval_ = seconds; }
  // When an action was last accepted under an interval, in seconds since 1970; 0 before.
  double myAcceptEventTime() const { return myAcceptEventTime_; }
  void setMyAcceptEventTime(double seconds) { myAcceptEventTime_ = seconds; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs the base handling of a touch that would send `action`, silencing it when the tap
  // guard drops it.
  template <class Signal, class Handle>
  void my_sendAction(Signal action, bool sends, Handle handle);

  template <class T>
  T lookup(const QHash<int, T>& table, State state) const;

  QHash<int, QString> titles_;
  QHash<int, QColor> titleColors_;
  QHash<int, Image> images_;
  QHash<int, Image> backgroundImages_;
  QHash<int, QColor> backgroundColors_;
  qreal radius_ = 0;
  qreal borderWidth_ = 0;
  QColor borderColor_;
  qreal spacing_ = 6;
  QMarginsF imageInsets_;
  QMarginsF titleInsets_;
  bool selected_ = false;
  double responeIimeInerval_ = 0;
  double myAcceptEventTime_ = 0;
};

}  // namespace ui

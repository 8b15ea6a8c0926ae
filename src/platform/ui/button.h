#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QString>

#include "platform/ui/image.h"

namespace ui {

// A button with the platform's per-state look: a title, title colour, image and background
// image for the normal, highlighted (pressed), selected and disabled states, each falling
// back to the normal one. The image sits left of the title and the pair is centred.
// `clicked` is the touch-up-inside action.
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
  void setCornerRadius(qreal radius);
  void setBorder(qreal width, const QColor& color);
  void setTitleFont(const QFont& font);
  // Space between image and title when both are shown.
  void setSpacing(qreal spacing);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return isDown(); }
  State state() const;

  QSize sizeHint() const override;
  // Resizes to the content with a small margin.
  void sizeToFit();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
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
  bool selected_ = false;
};

}  // namespace ui

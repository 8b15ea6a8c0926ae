#pragma once

#include <QColor>
#include <QWidget>

#include "platform/ui/image.h"

namespace ui {

// Shows one picture, fitted to the view by its content mode, clipped to rounded corners.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

  explicit ImageView(QWidget* parent = nullptr);
  explicit ImageView(const Image& image, QWidget* parent = nullptr);

  Image image() const { return image_; }
  void setImage(const Image& image);
  void setContentMode(ContentMode mode);
  void setCornerRadius(qreal radius);
  void setBackgroundColor(const QColor& color);
  // Draws the picture's shape in one colour instead of its own colours.
  void setTintColor(const QColor& color);
  QSize sizeHint() const override;
  void sizeToFit() { resize(sizeHint()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Image image_;
  ContentMode mode_ = ContentMode::ScaleToFill;
  qreal radius_ = 0;
  QColor background_ = Qt::transparent;
  QColor tint_;
};

}  // namespace ui

#pragma once

#include "platform/ui/image.h"
#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

namespace profile {

// A row of the Me menu: icon, title, grey arrow and a hairline of its own from the title on.
class MyTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  MyTableViewCell();

  // The reuse identifier: the class's name.
  static QString getString() { return QStringLiteral("MyTableViewCell"); }

  ui::Label* titleLabel() const { return titleLabel_; }
  ui::ImageView* iconImageView() const { return iconImageView_; }
  ui::ImageView* nextImageView() const { return nextImageView_; }
  const ui::Image& iconImage() const { return iconImage_; }
  // Shows the image at the icon column's width, its height in proportion.
  void setIconImage(const ui::Image& image);

 protected:
  void layoutSubviews() override;

 private:
  void myInit();

  ui::Label* titleLabel_ = nullptr;
  ui::ImageView* iconImageView_ = nullptr;
  ui::ImageView* nextImageView_ = nullptr;
  ui::View* separator_ = nullptr;
  ui::Image iconImage_;
};

}  // namespace profile

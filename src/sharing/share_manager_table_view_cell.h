#pragma once

#include "platform/ui/image.h"
#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace sharing {

// The row of the group list and of the device picker: a small rounded picture and a title.
class ShareManagerTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareManagerTableViewCell();
  static QString getString() { return QStringLiteral("ShareManagerTableViewCell"); }

  void setTitleName(const QString& title);
  QString titleName() const { return titleName_; }
  void setHeadImage(const ui::Image& image);
  ui::ImageView* iconView() const { return iconView_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::ImageView* iconView_;
  ui::Label* titleLabel_;
  QString titleName_;
};

}  // namespace sharing

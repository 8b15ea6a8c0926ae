#pragma once

#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace sharing {

// A shared item's row with sample content: a date block, a thumbnail and three lines.
class ShareDynamicTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareDynamicTableViewCell();
  static QString getString() { return QStringLiteral("ShareDynamicTableViewCell"); }
  ui::Label* timeLabel() const { return timeLabel_; }
  ui::ImageView* thumbImageView() const { return thumbImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* timeLabel_;
  ui::ImageView* thumbImageView_;
  ui::Label* lines_[3];
  QWidget* separator_;
};

}  // namespace sharing

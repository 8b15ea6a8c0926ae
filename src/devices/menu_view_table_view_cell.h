#pragma once

#include <QString>

#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace devices {

// One entry of the popover menu.
struct MenuTitleModel {
  QString title;
  QString iconName;  // a resource picture
};

// A popover menu row: the entry's icon, then its title.
class MenuViewTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("MenuViewTableViewCell"); }

  MenuViewTableViewCell();

  void refreshUIWithModel(const MenuTitleModel& model);
  ui::ImageView* iconView() const { return iconView_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::ImageView* iconView_;
  ui::Label* titleLabel_;
};

}  // namespace devices

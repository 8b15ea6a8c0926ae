#pragma once

#include "platform/ui/table_view_cell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace profile {

// An arrow row of the user information: a title, an optional square picture and a grey arrow;
// it leads to another screen.
class UserInfoNextTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  UserInfoNextTableViewCell();

  static QString getString() { return QStringLiteral("UserInfoNextTableViewCell"); }

  ui::Label* titleLabel() const { return titleLabel_; }
  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  ui::ImageView* qrCoreView() const { return qrCoreView_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_ = nullptr;
  ui::ImageView* qrCoreView_ = nullptr;
  ui::ImageView* nextImageView_ = nullptr;
  QString title_;
};

}  // namespace profile

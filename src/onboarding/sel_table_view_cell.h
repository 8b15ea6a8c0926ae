#pragma once

#include <QString>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"

namespace onboarding {

// One device kind of the choice: its icon's name and its title, already looked up.
struct SelDeviceModel {
  QString iconName;
  QString title;
};

// A white card with the kind's icon, its title and a chevron.
class SelTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SelTableViewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("SelTableViewCell"); }

  void refreshUIWithModel(const SelDeviceModel& model);
  ui::View* backView() const { return backView_; }
  ui::ImageView* iconView() const { return iconView_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::View* backView_;
  ui::ImageView* iconView_;
  ui::ImageView* chevron_;
  ui::Label* titleLabel_;
  // 20 × 20 at 40 until a model's icon gives the left edge 30 and its aspect ratio.
  int iconLeft_ = 40;
  double iconRatio_ = 1;
};

}  // namespace onboarding

/*
 * Builds the card's views once in the constructor and refills them for each model, so that a
 * reused cell only swaps its text and icon. Positions are worked out from the current size in
 * layoutSubviews(), using the icon ratio kept from the last refresh.
 */
#include "onboarding/sel_table_view_cell.h"

namespace onboarding {
namespace {

// Height per unit of width: a 40 by 20 image gives 0.5, so an icon 20 wide is drawn 10 high. A
// null image or one without width counts as square, which avoids a division by zero.
double aspect(const ui::Image& image) {
  const QSizeF size = image.size();
  return image.isNull() || size.width() <= 0 ? 1.0 : size.height() / size.width();
}

}  // namespace

SelTableViewCell::SelTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setBackgroundColor(Qt::transparent);
  setSelectionStyleNone(true);
  backView_ = new ui::View(contentView());
  backView_->setBackgroundColor(Qt::white);
  backView_->setCornerRadius(5);
  setFocusRingAround(backView_, 5);
  iconView_ = new ui::ImageView(backView_);
  iconView_->setBackgroundColor(Qt::transparent);
  chevron_ = new ui::ImageView(ui::Image::named("next_btn_gray"), backView_);
  titleLabel_ = new ui::Label(backView_);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
}

void SelTableViewCell::refreshUIWithModel(const SelDeviceModel& model) {
  titleLabel_->setText(model.title);
  const ui::Image icon = ui::Image::named(model.iconName);
  iconView_->setImage(icon);
  iconLeft_ = 30;
  iconRatio_ = aspect(icon);
  // Laid out at once, because a reused cell may keep its size while the icon's ratio has changed.
  layoutSubviews();
}

void SelTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  backView_->setGeometry(20, 0, std::max(0, content.width() - 40), content.height());
  const int h = backView_->height();
  const int chevronW = 10;
  const int chevronH = qRound(chevronW * aspect(ui::Image::named("next_btn_gray")));
  chevron_->setGeometry(backView_->width() - 20 - chevronW, (h - chevronH) / 2, chevronW, chevronH);
  const int iconH = qRound(20 * iconRatio_);
  iconView_->setGeometry(iconLeft_, (h - iconH) / 2, 20, iconH);
  // The title ends 8 before the chevron: with content 375 wide the card is 335, the chevron starts
  // at 305 and the title is 197 wide.
  titleLabel_->setGeometry(100, 0, std::max(0, chevron_->x() - 8 - 100), h);
}

}  // namespace onboarding

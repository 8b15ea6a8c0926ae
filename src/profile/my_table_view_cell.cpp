/*
 * Builds a menu row's widgets once and places them again on each layout, with sizes taken from the
 * row's height. The picture is kept beside its view because the layout needs its proportions.
 */
#include "profile/my_table_view_cell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"

namespace profile {

// The table registers and dequeues cells by this same identifier.
MyTableViewCell::MyTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  myInit();
}

void MyTableViewCell::myInit() {
  iconImageView_ = new ui::ImageView(contentView());
  iconImageView_->setBackgroundColor(Qt::transparent);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setFont(ui::Style::systemFont(17));
  nextImageView_ = new ui::ImageView(ui::Image::named("next_btn_gray"), contentView());
  nextImageView_->setBackgroundColor(Qt::transparent);
  separator_ = new ui::View(contentView());
  separator_->setBackgroundColor(ui::Style::separator());
}

void MyTableViewCell::setIconImage(const ui::Image& image) {
  iconImage_ = image;
  iconImageView_->setImage(image);
  // A reused cell may get a picture of other proportions, so the old icon frame cannot stay.
  layoutSubviews();
}

// In a row of 400 by 50, a 40 by 32 icon becomes 25 by 20 at (20, 15) and the title starts at 65.
// A 10 by 20 arrow keeps its size at x 380, which leaves the title 315.
void MyTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QSize area = contentView()->size();
  const int h = area.height();
  const int iconWidth = h / 2;
  const QSizeF picture = iconImage_.size();
  // With no picture the width is not above zero, and the height becomes 0 instead of the result of
  // a division by zero.
  const int iconHeight =
      picture.width() > 0 ? qRound(iconWidth * picture.height() / picture.width()) : 0;
  iconImageView_->setGeometry(20, (h - iconHeight) / 2, iconWidth, iconHeight);
  const int titleLeft = 20 + iconWidth + 20;
  const QSizeF arrow = nextImageView_->image().size();
  const int arrowHeight = qRound(0.4 * h);
  const int arrowWidth =
      arrow.height() > 0 ? qRound(arrowHeight * arrow.width() / arrow.height()) : 0;
  nextImageView_->setGeometry(area.width() - 10 - arrowWidth, (h - arrowHeight) / 2, arrowWidth,
                              arrowHeight);
  titleLabel_->setGeometry(titleLeft, 0, nextImageView_->x() - titleLeft, h);
  // A hairline: one point is the thinnest line a widget geometry holds.
  separator_->setGeometry(titleLeft, h - 1, area.width() - titleLeft, 1);
}

}  // namespace profile

/*
 * Lays out an arrow row from its right edge inward. The constructor creates the parts once,
 * without positions; layoutSubviews() then computes their frames from the size of the content view
 * on each pass, so nothing here depends on a fixed row height.
 */
#include "profile/user_info_next_table_view_cell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace profile {

UserInfoNextTableViewCell::UserInfoNextTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  nextImageView_ = new ui::ImageView(ui::Image::named("next_btn_gray"), contentView());
  nextImageView_->setBackgroundColor(Qt::transparent);
  qrCoreView_ = new ui::ImageView(contentView());
  qrCoreView_->setBackgroundColor(Qt::transparent);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setFont(ui::Style::systemFont(17));
}

void UserInfoNextTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void UserInfoNextTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QSize area = contentView()->size();
  const int h = area.height();
  const int arrowHeight = qRound(0.4 * h);
  const QSizeF arrow = nextImageView_->image().size();
  // The arrow keeps its image's proportions, and an image of height 0 gives width 0 instead of a
  // division by zero.
  const int arrowWidth =
      arrow.height() > 0 ? qRound(arrowHeight * arrow.width() / arrow.height()) : 0;
  nextImageView_->setGeometry(area.width() - 20 - arrowWidth, (h - arrowHeight) / 2, arrowWidth,
                              arrowHeight);
  const int side = qRound(0.6 * h);
  // Reads the arrow's x, so the arrow must be placed first. In a 300 by 50 row with an arrow 10
  // wide, the arrow starts at 270 and the 30-wide picture at 230.
  qrCoreView_->setGeometry(nextImageView_->x() - 10 - side, (h - side) / 2, side, side);
  titleLabel_->setGeometry(20, 0, qRound(0.7 * area.width()), h);
}

}  // namespace profile

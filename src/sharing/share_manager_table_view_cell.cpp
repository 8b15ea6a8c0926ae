/*
 * Shows a group as an icon with a title beside it, both scaled to the row's height. The title
 * reads as sample text until setTitleName is called, and the icon has no image until setHeadImage.
 */
#include "sharing/share_manager_table_view_cell.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace sharing {

ShareManagerTableViewCell::ShareManagerTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      iconView_(new ui::ImageView(contentView())),
      titleLabel_(new ui::Label(contentView())) {
  iconView_->setBackgroundColor(Qt::transparent);
  iconView_->setCornerRadius(5);
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setText(platform::Strings::get("ShareSampleGroup"));
}

void ShareManagerTableViewCell::setTitleName(const QString& title) {
  // Kept beside the label's text, so the sample text set in the constructor is never recorded as a
  // title.
  titleName_ = title;
  titleLabel_->setText(title);
}

void ShareManagerTableViewCell::setHeadImage(const ui::Image& image) { iconView_->setImage(image); }

void ShareManagerTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  // At a content height of 60 the side is 36 and the top 12, so the icon spans x 20 to 56.
  const int side = qRound(content.height() * 0.6);
  const int top = (content.height() - side) / 2;
  iconView_->setGeometry(20, top, side, side);
  // Continuing the example, the title starts at 86 and in a 320-point row is 214 wide, which
  // leaves 20 at the right; narrow rows stop at 0.
  const int left = 20 + side + 30;
  titleLabel_->setGeometry(left, top, std::max(0, content.width() - 20 - left), side);
}

}  // namespace sharing

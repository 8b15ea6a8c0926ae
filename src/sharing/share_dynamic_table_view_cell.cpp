/*
 * Draws a row of sample content and places it by the row's height. The constructor creates the
 * labels, image and separator inside the content view, and layoutSubviews sizes the date block and
 * thumbnail as equal squares, with the text lines taking the width that is left.
 */
#include "sharing/share_dynamic_table_view_cell.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace sharing {

ShareDynamicTableViewCell::ShareDynamicTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      timeLabel_(new ui::Label(contentView())),
      thumbImageView_(new ui::ImageView(contentView())) {
  setBackgroundColor(Qt::white);
  setSelectionStyleNone(true);
  timeLabel_->setText(platform::Strings::get("ShareSampleDate"));
  timeLabel_->setTextColor(Qt::black);
  timeLabel_->setAlignment(Qt::AlignHCenter);
  timeLabel_->setNumberOfLines(3);
  timeLabel_->setAdjustsFontSizeToFitWidth(true);
  timeLabel_->setBackgroundColor(Qt::transparent);
  thumbImageView_->setImage(ui::Image::named("aio_image_default"));
  thumbImageView_->setBackgroundColor(Qt::transparent);
  // Copied from the date label, so the three lines differ from its font only in pixel size.
  QFont font = timeLabel_->font();
  font.setPixelSize(14);
  for (int i = 0; i < 3; ++i) {
    lines_[i] = new ui::Label(QStringLiteral("title%1").arg(i), contentView());
    lines_[i]->setTextColor(Qt::gray);
    lines_[i]->setAlignment(Qt::AlignLeft);
    lines_[i]->setFont(font);
    lines_[i]->setBackgroundColor(Qt::transparent);
  }
  auto* separator = new ui::View(contentView());
  separator->setBackgroundColor(Qt::gray);
  separator_ = separator;
}

void ShareDynamicTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  // With a content height of 100 the side is 80 and the top 10: the date spans x 8 to 88, the
  // thumbnail 93 to 173, and the lines start at 178.
  const int side = qRound(content.height() * 0.8);
  const int top = (content.height() - side) / 2;
  timeLabel_->setGeometry(8, top, side, side);
  thumbImageView_->setGeometry(8 + side + 5, top, side, side);
  // The 10 is two gaps of 5, one on either side of the thumbnail.
  const int left = 8 + 2 * side + 10;
  // For a side of 80 the offsets are 0, 27 and 53 and the line height is 26, so the lines do not
  // overlap. The width stops at 0 when the cell is too narrow.
  for (int i = 0; i < 3; ++i) {
    // The lines keep the offsets of an 80-point thumbnail; their heights follow the thumbnail.
    lines_[i]->setGeometry(left, top + qRound(80.0 * i / 3),
                           std::max(0, content.width() - 8 - left), side / 3);
  }
  separator_->setGeometry(0, content.height() - 1, content.width(), 1);
}

}  // namespace sharing

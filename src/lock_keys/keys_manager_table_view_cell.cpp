/*
 * Builds one list row from an arrow image and two labels, fills the labels from a KeyModel and
 * places all three by hand. The fixed looks are set once in the constructor, so refreshUI changes
 * only the two texts. Positions are worked out afresh from the content view's size in each layout
 * pass.
 */
#include "keys_manager_table_view_cell.h"

#include <algorithm>

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace lock_keys {

KeysManagerTableViewCell::KeysManagerTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      arrow_(new ui::ImageView(contentView())),
      userNameLabel_(new ui::Label(contentView())),
      keyTypeLabel_(new ui::Label(contentView())) {
  setBackgroundColor(ui::Style::surface());
  arrow_->setImage(ui::Image::named("ic_arrow_right_black"));
  QFont font = userNameLabel_->font();
  font.setPixelSize(15);
  userNameLabel_->setFont(font);
  userNameLabel_->setTextColor(Qt::black);
  keyTypeLabel_->setFont(font);
  keyTypeLabel_->setTextColor(QColor(170, 170, 170));
}

void KeysManagerTableViewCell::refreshUI(const KeyModel& model) {
  userNameLabel_->setText(model.userName);
  keyTypeLabel_->setText(model.keyType);
}

void KeysManagerTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  const int arrowHeight = content.height() / 2;
  const QSizeF image = arrow_->image().size();
  // An image without height gives width 0 instead of a division by zero.
  const int arrowWidth =
      image.height() > 0 ? qRound(arrowHeight * image.width() / image.height()) : 0;
  const int arrowX = content.width() - 20 - arrowWidth;
  arrow_->setGeometry(arrowX, (content.height() - arrowHeight) / 2, arrowWidth, arrowHeight);
  // With a 375 by 50 row and a square image, the arrow is 25 wide at x 330, so the labels get 290
  // and end 20 short of it.
  const int labelWidth = std::max(0, arrowX - 20 - 20);
  userNameLabel_->setGeometry(20, 0, labelWidth, content.height() / 2);
  keyTypeLabel_->setGeometry(20, content.height() / 2, labelWidth,
                             content.height() - content.height() / 2);
}

}  // namespace lock_keys

/*
 * Shows an icon and a title in a menu row, with the icon scaled to the row's height and the title
 * starting at a fixed x of 50, so titles line up whatever the icon.
 */
#include "menu_view_table_view_cell.h"

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace devices {

MenuViewTableViewCell::MenuViewTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  setBackgroundColor(Qt::transparent);
  iconView_ = new ui::ImageView(contentView());
  iconView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setTextColor(Qt::black);
}

void MenuViewTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect all = contentView()->rect();
  const qreal width = all.height() / 2.5;
  const QSizeF natural = iconView_->image().size();
  // In a row 44 high the icon is 17.6 wide, and a 20 x 30 picture gets a height of 26.4. Without a
  // natural width it becomes square.
  const qreal height = natural.width() > 0 ? width * natural.height() / natural.width() : width;
  iconView_->setGeometry(QRectF(16, (all.height() - height) / 2, width, height).toAlignedRect());
  const int titleHeight = titleLabel_->sizeThatFits({0, 0}).height();
  titleLabel_->setGeometry(50, (all.height() - titleHeight) / 2, std::max(0, all.width() - 50),
                           titleHeight);
}

void MenuViewTableViewCell::refreshUIWithModel(const MenuTitleModel& model) {
  iconView_->setImage(ui::Image::named(model.iconName));
  titleLabel_->setText(model.title);
  // Positions depend on the icon's proportions and the title's height, so new content needs a new
  // layout even when the row keeps its size.
  layoutSubviews();
}

}  // namespace devices

/*
 * Lays out a settings row in which the title takes the width its text needs and the content text
 * gets what is left before the arrow. Both texts are also kept as plain strings, so the getters
 * return what was set without asking the labels.
 */
#include "sharing/share_s_set_table_view_cell.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace sharing {

ShareSSetTableViewCell::ShareSSetTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      titleLabel_(new ui::Label(contentView())),
      arrow_(new ui::Button(contentView())),
      contentLabel_(new ui::Label(contentView())) {
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  arrow_->setBackgroundColor(Qt::transparent);
  arrow_->setBackgroundImage(ui::Image::named("ic_arrow_right_black"), ui::Button::Normal);
  arrow_->setBackgroundImage(ui::Image::named("ic_arrow_right_black"), ui::Button::Highlighted);
  // Mouse events pass through the arrow, so a tap on it counts as one on the row.
  arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
  contentLabel_->setBackgroundColor(Qt::transparent);
  contentLabel_->setTextColor(Qt::lightGray);
  contentLabel_->setAlignment(Qt::AlignRight);
  QFont font = contentLabel_->font();
  font.setPixelSize(15);
  contentLabel_->setFont(font);
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setAdjustsFontSizeToFitWidth(true);
}

// The title's width decides where the content text starts, so the row is laid out again at once.
// setContent needs no such step, because the content's frame does not depend on its text.
void ShareSSetTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
  layoutSubviews();
}

void ShareSSetTableViewCell::setContent(const QString& content) {
  content_ = content;
  contentLabel_->setText(content);
}

void ShareSSetTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  const int titleH = qRound(content.height() * 0.8);
  const int titleW = titleLabel_->sizeThatFits(QSize(content.width(), titleH)).width();
  titleLabel_->setGeometry(20, (content.height() - titleH) / 2, titleW, titleH);
  const int arrowH = content.height() / 3;
  const QSizeF image = ui::Image::named("ic_arrow_right_black").size();
  // Keeps the picture's proportions; a picture without height would divide by zero, so the arrow
  // is then square.
  const int arrowW = image.height() > 0 ? qRound(arrowH * image.width() / image.height()) : arrowH;
  const int arrowX = content.width() - 20 - arrowW;
  arrow_->setGeometry(arrowX, (content.height() - arrowH) / 2, arrowW, arrowH);
  // With a row of 320 by 60, a title 80 wide and an arrow 10 wide, the arrow sits at x 290 and the
  // content runs from 120 to 270.
  const int contentX = 20 + titleW + 20;
  contentLabel_->setGeometry(contentX, (content.height() - titleH) / 2,
                             std::max(0, arrowX - 20 - contentX), titleH);
}

}  // namespace sharing

/*
 * Builds and lays out the two row types of the time zone screen. Both constructors create their
 * subviews inside contentView() and set the fixed colours, while the texts are left for the caller
 * to fill in through the accessors. Frames are worked out again in layoutSubviews() from the
 * current content size. A change of the switch goes through clickSwitchButton() to whichever
 * delegate is set at that moment.
 */
#include "settings/tz_setting_tableview_cells.h"

#include "platform/dlog.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"

namespace settings {

namespace {

QWidget* greyLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  // A plain child QWidget paints no background of its own, so without this the palette colour
  // below would not show.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(211, 211, 211));
  line->setPalette(p);
  return line;
}

ui::Label* blackTitle(QWidget* parent) {
  auto* label = new ui::Label(parent);
  label->setTextColor(Qt::black);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

TZSettingSwitchTableviewCell::TZSettingSwitchTableviewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier),
      switchButton_(new ui::Switch(contentView())),
      titleLabel_(blackTitle(contentView())),
      lineView_(greyLine(contentView())) {
  setBackgroundColor(Qt::white);
  setSelectionStyleNone(true);
  connect(switchButton_, &ui::Switch::valueChanged, this, [this] { clickSwitchButton(); });
}

void TZSettingSwitchTableviewCell::clickSwitchButton() {
  DLOG("time zone switch %d", switchButton_->isOn() ? 1 : 0);
  // lock() keeps the delegate alive for the length of the call; if it is already gone, the switch
  // still flips but nobody is told.
  if (auto delegate = delegate_.lock()) delegate->clickSwitchButtonWithButton(switchButton_);
}

void TZSettingSwitchTableviewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QWidget* c = contentView();
  // In a 320 by 44 row the 49 by 31 switch lands at x 261, y 6, and the title gets the 251 from x
  // 10 up to it.
  switchButton_->setGeometry(c->width() - 10 - 49, (c->height() - 31) / 2, 49, 31);
  titleLabel_->setGeometry(10, 0, std::max(0, switchButton_->x() - 10), c->height());
  lineView_->setGeometry(10, 0, c->width() - 10, 1);
}

TZSettingLabelTableviewCell::TZSettingLabelTableviewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier),
      titleLabel_(blackTitle(contentView())),
      contentLabel_(new ui::Label(contentView())),
      nextView_(new ui::ImageView(ui::Image::named("next_btn_gray"), contentView())),
      lineView_(greyLine(contentView())) {
  setBackgroundColor(Qt::white);
  contentLabel_->setTextColor(Qt::gray);
  contentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TZSettingLabelTableviewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QWidget* c = contentView();
  const int titleWidth = titleLabel_->sizeHint().width();
  titleLabel_->setGeometry(10, 0, titleWidth, c->height());
  const int h = c->height() / 2;
  const QSizeF natural = nextView_->image().size();
  // The arrow is half the row high and keeps its image's proportions: in a 44 high row a 10 by 20
  // image becomes 11 by 22. An image without height gives a square instead of a division by zero.
  const int w = natural.height() > 0 ? int(h * natural.width() / natural.height()) : h;
  nextView_->setGeometry(c->width() - 8 - w, (c->height() - h) / 2, w, h);
  const int left = 10 + titleWidth + 10;
  // The zone text takes what the title and arrow leave, with 10 on either side; a long title
  // shrinks it to zero width, never below.
  contentLabel_->setGeometry(left, 0, std::max(0, nextView_->x() - 10 - left), c->height());
  lineView_->setGeometry(10, 0, c->width() - 10, 1);
}

}  // namespace settings

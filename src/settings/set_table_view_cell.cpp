/*
 * Builds the two kinds of settings row and places their parts: one ends in an arrow, the other in
 * a switch. The constructors create the child widgets under contentView(), and the refresh calls
 * set a title and lay the row out at once. Layout works from both ends: the title takes its
 * natural width on the left, the arrow or switch sits at the right edge, and the value text gets
 * what remains between them. A flip of the switch travels to a weakly held delegate together with
 * the row's index.
 */
#include "settings/set_table_view_cell.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "platform/dlog.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"

namespace settings {

namespace {

QWidget* makeSeparator(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(17, 131, 48));
  line->setPalette(p);
  return line;
}

// Half a point on screens of scale 2 and more, else one point.
double separatorHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->devicePixelRatio() >= 2 ? 0.5 : 1.0;
}

void placeSeparator(QWidget* line, const QWidget* content) {
  // Widget geometry takes whole numbers, so the height is rounded up: 0.5 becomes 1, where plain
  // truncation would give an invisible line of height 0.
  const int h = std::max(1, int(std::ceil(separatorHeight())));
  line->setGeometry(0, content->height() - h, content->width(), h);
}

ui::Label* makeTitle(QWidget* parent) {
  auto* label = new ui::Label("TitleLabel", parent);
  label->setTextColor(Qt::black);
  label->setAlignment(Qt::AlignLeft);
  return label;
}

}  // namespace

SetTableViewCell::SetTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier),
      titleLabel_(makeTitle(contentView())),
      arrow_(new ui::ImageView(ui::Image::named("next_btn_gray"), contentView())),
      contentLabel_(new ui::Label(contentView())),
      separator_(makeSeparator(contentView())) {
  contentLabel_->setTextColor(QColor(170, 170, 170));
  contentLabel_->setAlignment(Qt::AlignRight);
  // layoutSubviews() reads this hidden state: without an image the value text runs on towards the
  // right edge.
  arrow_->setVisible(!arrow_->image().isNull());
}

// The title's width places the value text, so a new title lays the row out again.
void SetTableViewCell::refreshUIWihtTitle(const QString& title) {
  titleLabel_->setText(title);
  layoutSubviews();
}

void SetTableViewCell::setContent(const QString& content) {
  content_ = content;
  contentLabel_->setText(content);
}

void SetTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QWidget* c = contentView();
  const int titleWidth = titleLabel_->sizeHint().width();
  titleLabel_->setGeometry(20, 0, titleWidth, c->height());
  int right = c->width();
  // isHidden() follows the constructor's setVisible() call even while the row is not on screen,
  // when isVisible() would be false.
  if (!arrow_->isHidden()) {
    const QSizeF natural = arrow_->image().size();
    const int h = c->height() / 2;
    // Keeps the image's proportions at half the row's height: in a row of 44, an 8 by 16 image
    // gets h = 22 and w = 11. A height of 0 is never divided by.
    const int w = natural.height() > 0 ? int(h * natural.width() / natural.height()) : 0;
    arrow_->setGeometry(c->width() - 8 - w, (c->height() - h) / 2, w, h);
    right = arrow_->x();
  }
  const int left = 20 + titleWidth + 40;
  // In a row 320 wide with w = 11 and a title of 100, right is 301 and left is 160, so the text
  // gets 133. A title too long for the row leaves 0, not a negative width.
  contentLabel_->setGeometry(left, 0, std::max(0, right - 8 - left), c->height());
  placeSeparator(separator_, c);
}

Set1TableViewCell::Set1TableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier),
      titleLabel_(makeTitle(contentView())),
      switchButton_(new ui::Switch(contentView())),
      contentLabel_(new ui::Label(contentView())),
      separator_(makeSeparator(contentView())) {
  setSelectionStyleNone(true);
  connect(switchButton_, &ui::Switch::valueChanged, this, [this] { switchButtonValueChange(); });
  contentLabel_->setTextColor(Qt::gray);
  contentLabel_->setAlignment(Qt::AlignRight);
}

void Set1TableViewCell::refreshUIWihtTitle(const QString& title, bool pushState) {
  titleLabel_->setText(title);
  switchButton_->setOn(pushState);
  layoutSubviews();
}

void Set1TableViewCell::setContent(const QString& content) {
  content_ = content;
  contentLabel_->setText(content);
  DLOG("content %s", qUtf8Printable(content));
}

void Set1TableViewCell::switchButtonValueChange() {
  DLOG("switch %d", switchButton_->isOn() ? 1 : 0);
  // If the delegate is gone by now, the flip is dropped.
  if (auto delegate = delegate_.lock()) delegate->clickSwitchButton(switchButton_, index_);
}

void Set1TableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QWidget* c = contentView();
  const int titleWidth = titleLabel_->sizeHint().width();
  titleLabel_->setGeometry(20, 0, titleWidth, c->height());
  const int h = 30;
  // Keeps a 51 to 31 shape: 30 * 51 / 31 is 49.35, which rounds to 49.
  const int w = int(std::lround(h * 51.0 / 31.0));
  switchButton_->setGeometry(c->width() - 8 - w, (c->height() - h) / 2, w, h);
  const int left = 20 + titleWidth + 10;
  contentLabel_->setGeometry(left, 0, std::max(0, switchButton_->x() - 10 - left), c->height());
  placeSeparator(separator_, c);
}

}  // namespace settings

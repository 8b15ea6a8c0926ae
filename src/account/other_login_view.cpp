/*
 * Builds the row of other sign-in icons and keeps it laid out. The view makes one cell per normal
 * image name, in list order, and a cell's position in that list is its identity. A click goes from
 * the cell's button to the cell, from there to the view, and on to the view's delegate with the
 * position as the tag. Each resize places every part again.
 */
#include "account/other_login_view.h"

#include <QScrollBar>

#include "platform/strings.h"
#include "platform/ui/style.h"

namespace account {
namespace {

constexpr int kCaptionHeight = 20;
constexpr int kRuleGap = 5;
constexpr int kRowMargin = 10;

QWidget* rule(QWidget* parent) {
  auto* line = new QWidget(parent);
  // A plain QWidget paints the palette's window colour only with this set; without it the rule
  // would not show.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  line->setPalette(palette);
  return line;
}

}  // namespace

OtherLoginCollectionViewCell::OtherLoginCollectionViewCell(QWidget* parent)
    : QWidget(parent), selectButton_(new ui::Button(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  connect(selectButton_, &ui::Button::clicked, this, [this] { clickSelectButton(); });
}

void OtherLoginCollectionViewCell::setNormalImage(const ui::Image& image) {
  selectButton_->setImage(image, ui::Button::Normal);
}

void OtherLoginCollectionViewCell::setHighLightImage(const ui::Image& image) {
  selectButton_->setImage(image, ui::Button::Highlighted);
}

void OtherLoginCollectionViewCell::clickSelectButton() {
  if (delegate_) delegate_->didClickAppIconButtonWithItem(item_);
}

void OtherLoginCollectionViewCell::resizeEvent(QResizeEvent*) {
  selectButton_->setGeometry(rect());
}

OtherLoginView::OtherLoginView(const QStringList& imageNames, const QStringList& selectImageNames,
                               QWidget* parent)
    : QWidget(parent), imageNames_(imageNames), selectImageNames_(selectImageNames) {
  myInit();
}

// On a width of 375, three icons leave 375 - 150 - 60 = 165, so the inset is 82. Six icons need
// 450, the remainder is negative and the inset becomes 0.
int OtherLoginView::sideInset(int screenWidth, int count) {
  const int side = (screenWidth - kIconSide * count - kIconGap * (count - 1)) / 2;
  return qMax(0, side);
}

void OtherLoginView::myInit() {
  setAttribute(Qt::WA_TranslucentBackground);
  caption_ = new ui::Label(platform::Strings::get("LoginViewLanguage4"), this);
  caption_->setFont(ui::Style::systemFont(15));
  caption_->setTextColor(Qt::black);
  caption_->setAlignment(Qt::AlignHCenter);
  leftRule_ = rule(this);
  rightRule_ = rule(this);

  collectionView_ = new QScrollArea(this);
  // Its buttons are the stops, not the strip that holds them.
  collectionView_->setFocusPolicy(Qt::NoFocus);
  collectionView_->setFrameShape(QFrame::NoFrame);
  collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  collectionView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  collectionView_->setStyleSheet(QStringLiteral("background: rgb(236, 236, 236);"));
  // Made without a parent because setWidget hands it to the scroll area. The cells are its
  // children and are deleted with it, so cells_ holds plain pointers that own nothing.
  row_ = new QWidget;
  collectionView_->setWidget(row_);
  for (int item = 0; item < imageNames_.size(); ++item) {
    auto* cell = new OtherLoginCollectionViewCell(row_);
    cell->setNormalImage(ui::Image::named(imageNames_[item]));
    // The highlighted list may be shorter than the normal one; cells past its end get no
    // highlighted image here.
    if (item < selectImageNames_.size())
      cell->setHighLightImage(ui::Image::named(selectImageNames_[item]));
    cell->setItem(item);
    cell->setDelegate(this);
    cells_.push_back(cell);
  }
  // Comes last, since layoutParts uses every part created above.
  layoutParts();
}

void OtherLoginView::didClickAppIconButtonWithItem(int64_t item) {
  delegate_.call([item](OtherLoginViewDelegate& d) { d.didClickOtherLoginButtonWithTag(item); });
}

void OtherLoginView::resizeEvent(QResizeEvent*) { layoutParts(); }

void OtherLoginView::layoutParts() {
  caption_->sizeToFit();
  // With a width of 375 and a caption of 95, the caption starts at 140, the left rule ends at 135
  // and the right one starts at 240.
  const int captionWidth = caption_->width();
  const int captionLeft = (width() - captionWidth) / 2;
  caption_->setGeometry(captionLeft, 0, captionWidth, kCaptionHeight);
  const int ruleY = kCaptionHeight / 2;
  leftRule_->setGeometry(0, ruleY, qMax(0, captionLeft - kRuleGap), 1);
  const int rightStart = captionLeft + captionWidth + kRuleGap;
  rightRule_->setGeometry(rightStart, ruleY, qMax(0, width() - rightStart), 1);

  const int rowTop = kCaptionHeight + kRowMargin;
  const int rowHeight = qMax(0, height() - rowTop - kRowMargin);
  collectionView_->setGeometry(0, rowTop, width(), rowHeight);
  const int count = static_cast<int>(cells_.size());
  // The inset comes from the screen width, not from this view's own width.
  const int side = sideInset(ui::Style::kScreenWidth, count);
  const int top = qMax(0, (rowHeight - kIconSide) / 2);
  for (int i = 0; i < count; ++i)
    cells_[i]->setGeometry(side + i * (kIconSide + kIconGap), top, kIconSide, kIconSide);
  // Six icons on a 375 screen give 0 + 300 + 250 - 100 = 450, wider than the view, so the row can
  // scroll. Three give 374 and the row is widened to the view. The inner qMax keeps an empty row
  // from counting a negative gap.
  const int contentWidth = 2 * side + count * kIconSide + qMax(0, count - 1) * kIconGap;
  row_->resize(qMax(contentWidth, width()), rowHeight);
}

}  // namespace account

/*
 * Offers a row of round buttons of which one is shown as chosen. A click passes its tag to
 * setSelectState(), which stores it and repaints the buttons; the choice shows in the background
 * colour, not in the button's own selected state.
 */
#include "ui_foundation/multiple_view.h"

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/style.h"
#include "ui_foundation/setting_row.h"

namespace {

constexpr int kSide = 30;
constexpr int kRight = 16;   // the rightmost button's right edge from the row's
constexpr int kStride = 60;  // from one button's right edge to the next
// Indexed by tag - 1 and laid out from the right, so the first key titles the rightmost button.
constexpr const char* kTitles[3] = {"AlarmSettingViewLanguage5", "AlarmSettingViewLanguage4",
                                    "AlarmSettingViewLanguage3"};

}  // namespace

QColor MultipleView::chosenColor() { return ui::Style::success(); }

MultipleView::MultipleView() { myInit(); }

void MultipleView::myInit() {
  titleLabel_ = makeSettingRow(this, Qt::AlignLeft);

  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new ui::Button(this);
    buttons_[i] = button;
    button->setTitle(platform::Strings::get(kTitles[i]));
    button->setTitleColor(Qt::black);
    button->setTitleColor(Qt::black, ui::Button::Selected);
    // A radius of half the side turns the square button into a circle.
    button->setCornerRadius(kSide / 2.0);
    button->setBorder(1, Qt::black);
    button->setTitleFont(ui::Style::systemFont(14));
    const int tag = i + 1;
    connect(button, &ui::Button::clicked, this, [this, tag] { clickButton(tag); });
  }
}

// Tags count from 1; 0 or a tag above kButtonCount gives null.
ui::Button* MultipleView::viewWithTag(int tag) const {
  return tag >= 1 && tag <= kButtonCount ? buttons_[tag - 1] : nullptr;
}

void MultipleView::resizeEvent(QResizeEvent*) {
  constexpr int kTitleLeft = 16;
  constexpr int kTitleWidth = 100;
  const int h = height(), w = width();
  const int titleHeight = qRound(0.8 * h);
  titleLabel_->setGeometry(kTitleLeft, (h - titleHeight) / 2, kTitleWidth, titleHeight);
  for (int i = 0; i < kButtonCount; ++i) {
    // In a row 320 wide, tag 1 spans 274 to 304 and tag 2 spans 214 to 244, leaving 30 between
    // them.
    const int right = w - (kStride * i + kRight);
    buttons_[i]->setGeometry(right - kSide, (h - kSide) / 2, kSide, kSide);
  }
}

void MultipleView::clickButton(int tag) {
  const ui::Button* button = viewWithTag(tag);
  DLOG("button.tag:%d, button.selected:%d", tag, button && button->isSelected() ? 1 : 0);
  setSelectState(tag);
}

void MultipleView::setSelectState(int tag) {
  selectIndex_ = tag;
  // A tag without a button is still stored, but the buttons keep their colours.
  if (!viewWithTag(tag)) return;
  for (int i = 0; i < kButtonCount; ++i) {
    // Every button is painted, not just the new choice, so that the one chosen before turns white
    // again.
    buttons_[i]->setBackgroundColor(i + 1 == tag ? chosenColor() : QColor(Qt::white));
  }
}

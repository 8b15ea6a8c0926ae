/*
 * Lays out a title and a switch in a form row and passes each value change of the switch to the
 * host's delegate, with the row as argument.
 */
#include "ui_foundation/title_and_switch_view.h"

#include "ui_foundation/setting_row.h"

namespace {

constexpr int kSwitchHeight = 31;
// Multiplied before dividing, so the integer result is exact: 31 * 51 / 31 = 51.
constexpr int kSwitchWidth = kSwitchHeight * 51 / 31;
constexpr int kSwitchRight = 16;

}  // namespace

TitleAndSwitchView::TitleAndSwitchView() { myInit(); }

void TitleAndSwitchView::myInit() {
  titleLabel_ = makeSettingRow(this, Qt::AlignRight);

  switchButton_ = new ui::Switch(this);
  connect(switchButton_, &ui::Switch::valueChanged, this,
          [this] { switchButtonValueChange(switchButton_); });
}

void TitleAndSwitchView::resizeEvent(QResizeEvent*) {
  constexpr int kTitleLeft = 8;
  constexpr int kTitleWidth = 80;
  const int titleHeight = qRound(0.8 * height());
  // Both children are centred vertically: in a row 50 high the title is 40 high at 5 and the
  // switch sits at 9.
  titleLabel_->setGeometry(kTitleLeft, (height() - titleHeight) / 2, kTitleWidth, titleHeight);
  switchButton_->setGeometry(width() - kSwitchRight - kSwitchWidth, (height() - kSwitchHeight) / 2,
                             kSwitchWidth, kSwitchHeight);
}

void TitleAndSwitchView::switchButtonValueChange(ui::Switch*) {
  delegate_.call([this](TitleAndSwitchViewDelegate& d) { d.clickSwitchButton(this); });
}

/*
 * Lets the user pick an hour and a minute on wheels and reports the outcome to a weakly held
 * delegate. Both buttons lead to clickButton, which hands back the tag the host set with
 * setButtonTag, so a host can tell which of its fields the answer is for.
 */
#include "settings/data_picker_view.h"

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/picker_wheel.h"
#include "ui_foundation/time_of_day.h"

namespace settings {

namespace {
ui::Button* makeButton(const char* key, QWidget* parent) {
  auto* button = new ui::Button(parent);
  button->setTitle(platform::Strings::get(key));
  button->setTitleColor(Qt::white);
  button->setBackgroundColor(QColor(221, 19, 123));
  button->setCornerRadius(5);
  return button;
}
}  // namespace

DataPickerView::DataPickerView(QWidget* parent)
    : QWidget(parent),
      datePicker_(new ui::DatePicker(this)),
      cancel_(makeButton("ConfigViewLanguage12", this)),
      confirm_(makeButton("ConfigViewLanguage1", this)) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  connect(cancel_, &ui::Button::clicked, this, [this] { clickButton(kCancelTag); });
  connect(confirm_, &ui::Button::clicked, this, [this] { clickButton(kConfirmTag); });
  // Over the screen's own fields while it shows: the keys are its own until it goes.
  using Keys = ui::KeyboardNavigation;
  Keys::setKeyRole(*cancel_, Keys::KeyRole::Cancel);
  Keys::setKeyRole(*confirm_, Keys::KeyRole::Default);
  Keys::holdKeysWhileShown(*this, [this] { cancel_->click(); });
}

QTime DataPickerView::time() const {
  // A row number is the hour or minute itself: rows 7 and 30 give 07:30.
  return QTime(datePicker_->hourWheel()->selectedRow(), datePicker_->minuteWheel()->selectedRow());
}

void DataPickerView::clickButton(int tag) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // The argument says which button was clicked; the delegate gets buttonTag_ instead.
  if (tag == kCancelTag) {
    delegate->clickCancelButtonWithTag(buttonTag_);
  } else if (tag == kConfirmTag) {
    const QString text = time_of_day::text(time());
    // The minutes are read back from the text, so both describe the same time; without a result
    // the delegate is not called.
    if (const auto minutes = time_of_day::minuteOfDay(text))
      delegate->clickConfirmButtonWithTime(*minutes, text, buttonTag_);
  }
}

void DataPickerView::resizeEvent(QResizeEvent*) {
  datePicker_->setGeometry(0, 0, width(), height() - 30);
  // Each button is centred on a quarter line: at width 320 they start at 35 and 195.
  cancel_->setGeometry(width() / 4 - 45, height() - 30, 90, 30);
  confirm_->setGeometry(width() * 3 / 4 - 45, height() - 30, 90, 30);
}

}  // namespace settings

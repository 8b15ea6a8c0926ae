/*
 * Builds a form row once, in the constructor, and places its four children anew on every resize.
 * The row is its text field's delegate, so Return and the start of editing arrive here, and the
 * latter goes on to the host with the row itself as argument.
 */
#include "ui_foundation/title_and_enter_view.h"

#include "platform/dlog.h"
#include "platform/ui/view.h"
#include "ui_foundation/setting_row.h"

namespace {

constexpr int kFieldGap = 10;

ui::View* hairline(QWidget* parent) {
  auto* line = new ui::View(parent);
  line->setBackgroundColor(QColor(170, 170, 170));
  return line;
}

}  // namespace

TitleAndEnterView::TitleAndEnterView() { myInit(); }

void TitleAndEnterView::myInit() {
  topLine_ = hairline(this);
  titleLabel_ = makeSettingRow(this, Qt::AlignRight);
  textField_ = new ui::TextField(this);
  textField_->setDelegate(this);
  textField_->setTextColor(Qt::black);
  bottomLine_ = hairline(this);
}

void TitleAndEnterView::resizeEvent(QResizeEvent*) {
  constexpr int kTitleWidth = 80;
  const int w = width(), h = height();
  topLine_->setGeometry(0, 0, w, 1);
  titleLabel_->setGeometry(0, 1, kTitleWidth, h - 2);
  const int fieldLeft = kTitleWidth + kFieldGap;
  // In a row 320 wide and 44 high the field starts at 90 and gets 230 by 42, clear of both
  // hairlines.
  textField_->setGeometry(fieldLeft, 1, w - fieldLeft, h - 2);
  bottomLine_->setGeometry(0, h - 1, w, 1);
}

bool TitleAndEnterView::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

void TitleAndEnterView::textFieldDidBeginEditing(ui::TextField*) {
  // A secure field keeps its text when editing begins again, so nothing is put back here.
  DLOG("textFieldDidBeginEditing");
  if (auto delegate = delegate_.lock()) {
    DLOG("textFieldDidBeginEditing");
    delegate->clickTitleAndEnterView(this);
  }
}

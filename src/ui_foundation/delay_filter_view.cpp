/*
 * Builds the row, places its title and field on each resize, and acts as the field's delegate.
 * Edits are filtered here before they reach the text, and return gives up the focus.
 */
#include "ui_foundation/delay_filter_view.h"

#include <QPainter>
#include <algorithm>

#include "ui_foundation/setting_row.h"

namespace {

constexpr int kFieldWidth = 150;
constexpr int kFieldRight = 16;
constexpr int kFieldPadding = 6;

// A field in the platform's line border style: a thin dark frame around the text.
class LineBorderField : public ui::TextField {
 public:
  using ui::TextField::TextField;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ui::TextField::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    // A 1 wide pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
    // the widget: at 150 wide the right edge runs at 149.5 and covers 149 to 150.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

DelayFilterView::DelayFilterView() { myInit(); }

void DelayFilterView::myInit() {
  titleLabel_ = makeSettingRow(this, Qt::AlignLeft);
  titleLabel_->setAdjustsFontSizeToFitWidth(true);

  textField_ = new LineBorderField(this);
  textField_->setInputMethodHints(Qt::ImhDigitsOnly);
  // The text keeps clear of the frame.
  auto* padding = new QWidget;
  padding->resize(kFieldPadding, 1);
  textField_->setLeftView(padding);
  textField_->setDelegate(this);
}

void DelayFilterView::resizeEvent(QResizeEvent*) {
  constexpr int kTitleLeft = 16;
  constexpr int kTitleWidth = 100;
  const int h = height(), w = width();
  const int titleHeight = qRound(0.8 * h);
  titleLabel_->setGeometry(kTitleLeft, (h - titleHeight) / 2, kTitleWidth, titleHeight);
  const int fieldHeight = qRound(0.6 * h);
  // In a row 320 by 50 the field is 30 high at y 10 and spans x 154 to 304.
  textField_->setGeometry(w - kFieldRight - kFieldWidth, (h - fieldHeight) / 2, kFieldWidth,
                          fieldHeight);
}

bool DelayFilterView::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

bool DelayFilterView::shouldChangeCharactersInRange(ui::TextField*, int, int,
                                                    const QString& replacement) {
  // An empty replacement, as in a deletion, passes because all_of is true for an empty range. One
  // other character refuses the whole insertion, so "12a" adds nothing. The explicit range also
  // keeps out non-ASCII digits, which QChar::isDigit would accept.
  return std::all_of(replacement.begin(), replacement.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; });
}

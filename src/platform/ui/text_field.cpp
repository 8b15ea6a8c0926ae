/*
 * Puts a delegate between the user and a QLineEdit. A user's edit goes from Qt to the validator
 * and on to allows(), which describes it to the delegate as one replaced range; if accepted, it
 * comes out through textChanged as editingChanged. accepted_ holds the last text let through and
 * is the "before" of the next edit. programmatic_ marks text set by code, which skips both the
 * delegate and the signal.
 */
#include "platform/ui/text_field.h"

#include <QKeyEvent>
#include <QValidator>

#include "platform/ui/focus_ring.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/style.h"

namespace ui {

// Judges each change of the text: Qt validates the whole new text after an edit and undoes it
// when told Invalid, which is where the delegate gets its say.
class TextField::Gate : public QValidator {
 public:
  explicit Gate(TextField* field) : QValidator(field), field_(field) {}
  State validate(QString& input, int&) const override {
    return field_->allows(field_->accepted_, input) ? Acceptable : Invalid;
  }

 private:
  TextField* field_;
};

TextField::TextField(QWidget* parent) : QLineEdit(parent), gate_(new Gate(this)) {
  setFrame(false);
  setFont(Style::systemFont(17));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, Style::textPrimary());
  palette.setColor(QPalette::PlaceholderText, QColor(199, 199, 205));
  palette.setColor(QPalette::Highlight, Style::accent());
  setPalette(palette);
  setValidator(gate_);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    const bool byUser = !programmatic_ && text != accepted_;
    accepted_ = text;
    if (byUser) emit editingChanged();
  });
}

TextField::~TextField() = default;

// Example: "cat" becoming "cart" shares the head "ca" and the tail "t", so the delegate hears
// location 2, length 3 - 2 - 1 = 0 and replacement "r".
bool TextField::allows(const QString& before, const QString& after) {
  if (programmatic_ || before == after || !delegate_) return true;
  // The edit as one replaced range: strip the common head and tail.
  int head = 0;
  const int shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  int tail = 0;
  // The tail may not reach into the head. For "aa" becoming "aaa" the head is 2 and the tail stays
  // 0; counting the same letters twice would give a negative length.
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  judging_ = true;
  const bool allowed = delegate_->shouldChangeCharactersInRange(
      this, head, int(before.size()) - head - tail, after.mid(head, after.size() - head - tail));
  judging_ = false;
  return allowed;
}

void TextField::setText(const QString& text) {
  programmatic_ = true;
  QLineEdit::setText(text);
  accepted_ = text;
  programmatic_ = false;
}

void TextField::setPlaceholderColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::PlaceholderText, color);
  setPalette(palette);
}

void TextField::setTextColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, color);
  setPalette(palette);
}

void TextField::setSecureTextEntry(bool secure) {
  setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

// The field owns the view and deletes the one it replaces. Null just removes it, and the layout
// below then resets the left margin to 0.
void TextField::setLeftView(QWidget* view) {
  delete leftView_;
  leftView_ = view;
  if (view) {
    view->setParent(this);
    view->show();
  }
  resizeEvent(nullptr);
}

// A null event means lay out again without a resize, as setLeftView() does. A 20 by 20 view in a
// field 44 high sits at y = 12 and gives the text a left margin of 20.
void TextField::resizeEvent(QResizeEvent* event) {
  if (event) QLineEdit::resizeEvent(event);
  int left = 0;
  if (leftView_) {
    const QSize s = leftView_->size().isEmpty() ? leftView_->sizeHint() : leftView_->size();
    leftView_->setGeometry(0, (height() - s.height()) / 2, s.width(), s.height());
    left = s.width();
  }
  setTextMargins(left, 0, 0, 0);
}

// Reads the focus back, since the delegate may refuse it inside focusInEvent().
bool TextField::becomeFirstResponder() {
  setFocus(Qt::OtherFocusReason);
  return hasFocus();
}

void TextField::resignFirstResponder() { clearFocus(); }

void TextField::focusInEvent(QFocusEvent* event) {
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(this)) {
    clearFocus();
    return;
  }
  QLineEdit::focusInEvent(event);
  if (delegate_) delegate_->textFieldDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (delegate_) delegate_->textFieldDidEndEditing(this);
}

void TextField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  drawFocusRing(*this);
}

// The delegate hears of Return first; fieldReturned() then decides whether the key still goes on
// to QLineEdit.
void TextField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (delegate_) delegate_->textFieldShouldReturn(this);
    if (KeyboardNavigation::fieldReturned(*this)) return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace ui

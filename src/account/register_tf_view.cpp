/*
 * One form row: a title, a text field and a grey rule along the bottom edge. The view is the
 * field's delegate and passes its editing events to its own delegate together with tag_, which
 * tells the rows apart. The title's width decides where the field begins, so setting a name lays
 * the row out again.
 */
#include "account/register_tf_view.h"

#include <QFontMetricsF>

#include "platform/ui/style.h"

namespace account {
namespace {

constexpr qreal kTitleFieldGap = 10;
constexpr qreal kPartHeight = 0.8;

}  // namespace

RegisterTFView::RegisterTFView(QWidget* parent)
    : QWidget(parent), titleW_(ui::Style::kScreenWidth) {
  // Until a title is set, titleW_ is the full screen width, which leaves the field no room in a
  // row no wider than the screen.
  myInit();
}

void RegisterTFView::myInit() {
  setAttribute(Qt::WA_TranslucentBackground);
  tfNameLabel_ = new ui::Label(QStringLiteral("TFName"), this);
  tfNameLabel_->setTextColor(Qt::black);
  tfNameLabel_->setAlignment(Qt::AlignLeft);
  tfNameLabel_->setFont(ui::Style::systemFont(17));

  textField_ = new ui::TextField(this);
  textField_->setTextColor(Qt::black);
  textField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  textField_->setFont(ui::Style::systemFont(17));
  textField_->setFrame(false);
  textField_->setDelegate(this);

  rule_ = new QWidget(this);
  rule_->setAutoFillBackground(true);
  QPalette palette = rule_->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  rule_->setPalette(palette);

  // Text changes arrive by signal and are passed on without the tag, unlike the begin, end and
  // replace events.
  connect(textField_, &ui::TextField::editingChanged, this, [this] {
    if (delegate_) delegate_->textFieldDidChange(textField_);
  });
  layoutParts();
}

void RegisterTFView::setTfName(const QString& name) {
  tfName_ = name;
  const QString title = name + QLatin1Char(':');
  tfNameLabel_->setText(title);
  // Measured in the label's own font size, 17, with 2 to spare; change both sizes together or the
  // title may be cut off.
  setTitleW(QFontMetricsF(ui::Style::systemFont(17)).horizontalAdvance(title) + 2);
}

void RegisterTFView::setTitleW(qreal width) {
  titleW_ = width;
  layoutParts();
}

void RegisterTFView::resizeEvent(QResizeEvent*) { layoutParts(); }

void RegisterTFView::layoutParts() {
  // At height 50 the parts are 40 high and start at 5, with the rule at 49. A title width of 80
  // puts the field at 90.
  const int partHeight = qRound(height() * kPartHeight);
  const int top = (height() - partHeight) / 2;
  tfNameLabel_->setGeometry(0, top, qRound(titleW_), partHeight);
  const int fieldLeft = qRound(titleW_ + kTitleFieldGap);
  textField_->setGeometry(fieldLeft, top, qMax(0, width() - fieldLeft), partHeight);
  rule_->setGeometry(0, height() - 1, width(), 1);
}

bool RegisterTFView::textFieldShouldBeginEditing(ui::TextField*) { return true; }

void RegisterTFView::textFieldDidBeginEditing(ui::TextField* field) {
  if (delegate_) delegate_->didBeginEditing(field, tag_);
}

void RegisterTFView::textFieldDidEndEditing(ui::TextField* field) {
  if (delegate_) delegate_->didEndEditing(field, tag_);
}

bool RegisterTFView::shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                                   const QString& replacement) {
  // With no delegate every edit is allowed.
  return !delegate_ || delegate_->changeTextField(field, location, length, replacement, tag_);
}

bool RegisterTFView::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

}  // namespace account

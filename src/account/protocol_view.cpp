/*
 * Shows the terms line and reports taps on it. The box and the wider area beneath it share one
 * handler, which flips the box's selected flag, the only record of the choice kept here, and
 * reports type 1. The text reports type 2 and changes nothing. Positions are worked out again on
 * each resize.
 */
#include "account/protocol_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/style.h"

namespace account {
namespace {

constexpr qreal kBoxShare = 0.6;
constexpr int kBoxGap = 5;
constexpr qreal kTextShare = 0.7;

}  // namespace

ProtocolView::ProtocolView(QWidget* parent) : QWidget(parent) { myInit(); }

void ProtocolView::myInit() {
  setAttribute(Qt::WA_TranslucentBackground);
  // The wider hit area lies under the box and the text.
  hitArea_ = new ui::Button(this);
  connect(hitArea_, &ui::Button::clicked, this, [this] { clickSelectedButton(); });

  readButton_ = new ui::Button(this);
  const QString terms = platform::Strings::get("RegisterViewLanguage19");
  readButton_->setTitle(terms, ui::Button::Normal);
  readButton_->setTitle(terms, ui::Button::Selected);
  // A link: the accent, as links are; grey read as switched off.
  readButton_->setTitleColor(ui::Style::accent(), ui::Button::Normal);
  readButton_->setTitleColor(ui::Style::accent(), ui::Button::Selected);
  connect(readButton_, &ui::Button::clicked, this, [this] { clickReadButton(); });

  // Created after the hit area, so Qt stacks it on top. A click inside the box therefore reaches
  // one button only and flips the flag once.
  selectedButton_ = new ui::Button(this);
  selectedButton_->setBorder(2, checkBoxColor());
  selectedButton_->setTitle(QStringLiteral(" "), ui::Button::Normal);
  selectedButton_->setTitle(QStringLiteral("√"), ui::Button::Selected);
  selectedButton_->setTitleColor(checkBoxColor(), ui::Button::Normal);
  selectedButton_->setTitleColor(checkBoxColor(), ui::Button::Selected);
  connect(selectedButton_, &ui::Button::clicked, this, [this] { clickSelectedButton(); });
  layoutParts();
}

void ProtocolView::resizeEvent(QResizeEvent*) {
  layoutParts();
  DLOG("NSStringFromCGRect(self.frame) {{%d, %d}, {%d, %d}}", x(), y(), width(), height());
}

void ProtocolView::layoutParts() {
  const int h = height();
  const qreal side = kBoxShare * h;
  // The 4 taken off matches the 2-wide border on both sides. The lower bound keeps the font size
  // positive when the view is very low.
  selectedButton_->setTitleFont(ui::Style::systemFont(qMax<qreal>(1, side - 4)));
  // Box, gap and text together sit centred.
  // The terms text shrinks its font to fit at most 0.7 of the width.
  const int textWidth = qRound(kTextShare * width());
  const QString terms = readButton_->title();
  qreal size = 17;
  // Goes down from 17 in half steps and stops at 8, where a long text may still be wider than its
  // share.
  while (size > 8 &&
         QFontMetricsF(ui::Style::systemFont(size)).horizontalAdvance(terms) > textWidth)
    size -= 0.5;
  readButton_->setTitleFont(ui::Style::systemFont(size));
  // For 300 by 40 the box side is 24 and the text width 210. The text centre moves right by 14.5
  // to 164.5, so the text starts at 60, the box at 31 and the square hit area at 23.
  const qreal textCentre = width() / 2.0 + (side + kBoxGap) / 2;
  const int textLeft = qRound(textCentre - textWidth / 2.0);
  readButton_->setGeometry(textLeft, 0, textWidth, h);
  const int boxLeft = qRound(textLeft - kBoxGap - side);
  const int boxTop = qRound((h - side) / 2);
  selectedButton_->setGeometry(boxLeft, boxTop, qRound(side), qRound(side));
  hitArea_->setGeometry(qRound(boxLeft + side / 2 - h / 2.0), 0, h, h);
}

void ProtocolView::clickSelectedButton() {
  DLOG("clickSelectedButton %d", selectedButton_->isSelected());
  selectedButton_->setSelected(!selectedButton_->isSelected());
  // Read after the flip, so the delegate gets the new value.
  const bool state = selectedButton_->isSelected();
  delegate_.call([state](ProtocolViewDelegate& d) { d.clickProtocolViewButtonWithType(1, state); });
}

void ProtocolView::clickReadButton() {
  const bool state = readButton_->isSelected();
  DLOG("clickReadButton %d", state);
  delegate_.call([state](ProtocolViewDelegate& d) { d.clickProtocolViewButtonWithType(2, state); });
}

void ProtocolView::mousePressEvent(QMouseEvent* event) {
  // A touch beside the buttons puts the form's keyboard away.
  QWidget* form = parentWidget() ? parentWidget() : this;
  if (QWidget* focused = QApplication::focusWidget(); focused && form->isAncestorOf(focused))
    focused->clearFocus();
  // Accepting the press keeps it from going on to the parent widget.
  event->accept();
}

}  // namespace account

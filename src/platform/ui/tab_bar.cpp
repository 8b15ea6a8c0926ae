/*
 * Divides its width into equal cells, paints an item in each, and turns clicks and keys into calls
 * of one tap handler. A tap does not change the selection here: that waits for a call of
 * setSelectedIndex. The keyboard ring is a second index beside the selection, set from it when
 * focus arrives and then moved on its own. Items are held by weak pointers, and their changed
 * signal repaints the bar.
 */
#include "platform/ui/tab_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_item.h"

namespace ui {

TabBar::TabBar(QWidget* parent) : QWidget(parent), tint_(Style::accent()) {
  setFocusPolicy(Qt::TabFocus);
}

void TabBar::setItems(const QList<TabBarItem*>& items) {
  // Without this, an item present in both lists would be connected twice, and a dropped one would
  // go on repainting the bar. Items already destroyed read as null and are skipped.
  for (const auto& item : items_) {
    if (item) disconnect(item, nullptr, this, nullptr);
  }
  items_.clear();
  for (TabBarItem* item : items) {
    items_.append(item);
    connect(item, &TabBarItem::changed, this, qOverload<>(&QWidget::update));
  }
  update();
}

void TabBar::setSelectedIndex(int index) {
  // An index that matches no tab, such as -1, leaves them all drawn as unselected.
  selected_ = index;
  update();
}

void TabBar::setTintColor(const QColor& color) {
  tint_ = color;
  update();
}

void TabBar::setTitleTextAttributes(const QFont& font, const QColor& color, bool selected) {
  titles_[selected ? 1 : 0] = TitleLook{font, color};
  update();
}

QRect TabBar::itemRect(int index) const {
  if (items_.isEmpty()) return {};
  // The width is divided as a real number and rounded only at the end, which spreads the remainder
  // over the tabs: 375 over 4 gives 93.75 each, with cells starting at 0, 94, 188 and 281.
  const qreal w = qreal(width()) / items_.size();
  return QRectF(index * w, 0, w, height()).toRect();
}

void TabBar::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < items_.size(); ++i) {
    if (itemRect(i).contains(event->position().toPoint())) {
      if (tapped_) tapped_(i);
      return;
    }
  }
}

void TabBar::keyPressEvent(QKeyEvent* event) {
  const int n = int(items_.size());
  if (n == 0 || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      // Adding n first keeps the result from going negative: from tab 0 of 4, (0 + 4 - 1) % 4 = 3,
      // the last tab.
      ringed_ = (ringed_ + n - 1) % n;
      break;
    case Qt::Key_Right:
      ringed_ = (ringed_ + 1) % n;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (tapped_ && ringed_ >= 0) tapped_(ringed_);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  update();
}

void TabBar::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // With nothing selected the ring starts on the first tab.
  ringed_ = std::max(selected_, 0);
  update();
}

void TabBar::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Style::surface());
  p.fillRect(QRectF(0, 0, width(), Style::kHairline), Style::separator());
  for (int i = 0; i < items_.size(); ++i) {
    TabBarItem* item = items_[i];
    // A destroyed item leaves its cell blank instead of shifting the others, so indexes still
    // match the list that was set.
    if (!item) continue;
    const QRectF cell = itemRect(i);
    const bool on = i == selected_;
    const QColor color = on ? tint_ : Style::textSecondary();
    const QRectF icon(cell.center().x() - 12.5, 5, 25, 25);
    // A selected tab with an image of its own shows it in its own colours. Otherwise the ordinary
    // image is used as a shape and filled with the tint or the grey.
    const Image chosen =
        on && !item->selectedImage().isNull() ? item->selectedImage() : item->image();
    if (on && item->selectedImage().isNull()) {
      chosen.drawTinted(p, icon, color);
    } else if (!on) {
      chosen.drawTinted(p, icon, color);
    } else {
      chosen.draw(p, icon);
    }
    const auto& title = titles_[on ? 1 : 0];
    p.setPen(title ? title->color : color);
    p.setFont(title ? title->font : Style::systemFont(10, on ? QFont::DemiBold : QFont::Normal));
    p.drawText(QRectF(cell.left(), 31, cell.width(), 16), Qt::AlignCenter, item->title());
    // Null and empty differ here: a null value draws no badge, an empty one a plain dot of 10
    // points.
    if (!item->badgeValue().isNull()) {
      const QString text = item->badgeValue();
      p.setFont(Style::systemFont(11, QFont::DemiBold));
      // Text gets 5 points on either side but at least 18 in all, so a narrow digit sits in a
      // circle, while text 20 wide makes a pill of 30.
      const qreal bw =
          text.isEmpty() ? 10 : std::max(18.0, p.fontMetrics().horizontalAdvance(text) + 10.0);
      const qreal bh = text.isEmpty() ? 10 : 18;
      const QRectF badge(icon.right() - 6, 2, bw, bh);
      p.setPen(Qt::NoPen);
      p.setBrush(Style::danger());
      p.drawRoundedRect(badge, bh / 2, bh / 2);
      p.setPen(Qt::white);
      p.drawText(badge, Qt::AlignCenter, text);
    }
  }
  // The list may have been replaced by a shorter one while the bar had focus, so the ring's index
  // is checked again.
  if (hasFocus() && ringed_ >= 0 && ringed_ < items_.size() &&
      window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    drawFocusRing(p, QRectF(itemRect(ringed_)).adjusted(2, 2, -2, -2), 6);
  }
}

}  // namespace ui

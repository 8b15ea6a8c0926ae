/*
 * Draws and lays out one table row and turns mouse and key input into taps on it. The standard
 * parts are made when first asked for, and each setter that changes their room runs
 * layoutSubviews, as does a resize; background, highlight, marks and bottom line are painted by
 * the row itself beneath its children. A press is followed through move and release, and a tap
 * goes to the enclosing table's rowTapped, the same call that Enter and Space make.
 */
#include "platform/ui/table_view_cell.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/focus_ring.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/row_swipe.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view.h"

namespace ui {
namespace {

constexpr int kTapSlop = 10;  // a press that moves further is a drag, not a tap

}  // namespace

// Qt stacks later siblings higher, so the ring, made after the content view, lies above it.
TableViewCell::TableViewCell(CellStyle style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent),
      style_(style),
      reuseIdentifier_(reuseIdentifier),
      content_(new QWidget(this)),
      ring_(new FocusRingView(this)),
      background_(Style::surface()) {}

void TableViewCell::setFocusRingAround(QWidget* part, double radius) {
  ring_->drawAround(part, radius);
}

Label* TableViewCell::textLabel() {
  // The content view owns the label. Laying out at once gives it a place without waiting for the
  // next resize.
  if (!text_) {
    text_ = new Label(content_);
    text_->setFont(Style::systemFont(16));
    layoutSubviews();
  }
  return text_;
}

Label* TableViewCell::detailTextLabel() {
  if (!detail_) {
    detail_ = new Label(content_);
    // The size is picked once, at creation: 12 for the small second line of a subtitle, 15 where
    // the detail shares the line with the text.
    detail_->setFont(Style::systemFont(style_ == CellStyle::Subtitle ? 12 : 15));
    detail_->setTextColor(Style::textSecondary());
    if (style_ == CellStyle::Value1) detail_->setAlignment(Qt::AlignRight);
    layoutSubviews();
  }
  return detail_;
}

ImageView* TableViewCell::imageView() {
  if (!image_) {
    image_ = new ImageView(content_);
    image_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    layoutSubviews();
  }
  return image_;
}

void TableViewCell::setAccessoryType(Accessory accessory) {
  accessory_ = accessory;
  layoutSubviews();
  // Going from one mark to the other leaves the content width as it was, so the layout alone would
  // repaint nothing; the mark is painted by the row and needs this.
  update();
}

void TableViewCell::setAccessoryView(QWidget* view) {
  // The row owns its accessory view and deletes the one it replaces; setting the same view again
  // must not destroy it. Null removes it.
  if (accessoryView_ != view) delete accessoryView_;
  accessoryView_ = view;
  if (view) {
    view->setParent(this);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    view->show();
  }
  layoutSubviews();
}

void TableViewCell::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void TableViewCell::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void TableViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  update();
}

// Climbs the parents, as a row is not a direct child of the table. Null while the row is in no
// table, so callers check.
TableView* TableViewCell::table() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* table = qobject_cast<TableView*>(w)) return table;
  }
  return nullptr;
}

void TableViewCell::layoutSubviews() {
  int right = width();
  if (accessoryView_) {
    // A view that was never given a size takes its size hint; one with a size keeps it.
    const QSize s =
        accessoryView_->size().isEmpty() ? accessoryView_->sizeHint() : accessoryView_->size();
    accessoryView_->setGeometry(width() - Style::kMargin - s.width(), (height() - s.height()) / 2,
                                s.width(), s.height());
    right = accessoryView_->x() - 8;
  } else if (accessory_ != Accessory::None) {
    // The checkmark reaches from 28 to 16 pixels off the right edge, so content ending at 34
    // cannot cover it.
    right = width() - 34;
  }
  content_->setGeometry(0, 0, right, height());

  int x = Style::kMargin;
  if (image_ && !image_->image().isNull()) {
    // Leaves 6 pixels above and below, up to 30: a row 44 high gives 30 at y 7, one 36 high gives
    // 24 at y 6.
    const int side = std::min(height() - 12, 30);
    image_->setGeometry(x, (height() - side) / 2, side, side);
    x += side + 12;
  }
  const int w = content_->width() - x - (accessory_ == Accessory::None ? Style::kMargin : 0);
  if (style_ == CellStyle::Subtitle && detail_) {
    // The two lines meet just below the middle: in a row 44 high the text spans 1 to 23 and the
    // detail 23 to 41.
    if (text_) text_->setGeometry(x, height() / 2 - 21, w, 22);
    detail_->setGeometry(x, height() / 2 + 1, w, 18);
    detail_->show();
  } else if (style_ == CellStyle::Value1 && detail_) {
    // The detail gets at most half. With w 200 and a detail wanting 130, it takes 100 and the text
    // 200 - 100 - 8 = 92.
    const int detailWidth = std::min(w / 2, detail_->sizeThatFits(QSize()).width());
    detail_->setGeometry(x + w - detailWidth, 0, detailWidth, height());
    detail_->show();
    if (text_) text_->setGeometry(x, 0, w - detailWidth - 8, height());
  } else {
    if (text_) text_->setGeometry(x, 0, w, height());
    // The default style has no place for a detail label, so one that was made stays hidden.
    if (detail_) detail_->hide();
  }
}

void TableViewCell::resizeEvent(QResizeEvent*) { layoutSubviews(); }

void TableViewCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), background_);
  // A translucent black over the background, so that any row colour shows through, darkened.
  if ((highlighted_ || selected_) && !noSelectionLook_) p.fillRect(rect(), QColor(0, 0, 0, 20));
  const qreal cx = width() - 22;
  const qreal cy = height() / 2.0;
  if (accessory_ == Accessory::DisclosureIndicator && !accessoryView_) {
    p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(cx - 2, cy - 6.5), QPointF(cx + 4, cy), QPointF(cx - 2, cy + 6.5)}));
  } else if (accessory_ == Accessory::Checkmark && !accessoryView_) {
    p.setPen(QPen(Style::accent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(cx - 6, cy), QPointF(cx - 1.5, cy + 4.5), QPointF(cx + 6, cy - 5)}));
  }
  if (separatorLeft_ >= 0) {
    p.fillRect(QRectF(separatorLeft_, height() - Style::kHairline, width() - separatorLeft_,
                      Style::kHairline),
               separatorColor_);
  }
}

void TableViewCell::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  pressAt_ = event->position().toPoint();
  TableView* t = table();
  // A row scrolling along with the pointer sees hardly any movement in its own coordinates; the
  // table's offset at the press reveals the scroll on release.
  pressOffset_ = t ? t->contentOffset().y() : 0;
  setHighlighted(true);
}

void TableViewCell::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ && (event->position().toPoint() - pressAt_).manhattanLength() > kTapSlop) {
    // Final for this press: coming back to the start does not make it a tap again. Moving 6 across
    // and 5 down gives 11 and cancels, 5 and 5 does not.
    pressed_ = false;
    setHighlighted(false);
  }
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && rect().contains(event->position().toPoint()) &&
                   (event->position().toPoint() - pressAt_).manhattanLength() <= kTapSlop;
  pressed_ = false;
  setHighlighted(false);
  TableView* t = table();
  // Comes last, with the press state already reset, so nothing of the row is used after the
  // delegate has been told.
  if (tap && t && std::abs(t->contentOffset().y() - pressOffset_) <= kTapSlop) t->rowTapped(this);
}

void TableViewCell::contextMenuEvent(QContextMenuEvent* event) {
  TableView* t = table();
  // An event left unaccepted goes on to the parent widget.
  event->setAccepted(t && t->swipe_->showMenu(this, *event));
}

void TableViewCell::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The Menu key, also where the platform sends no context menu event of its own for it (one
  // that it sends first has opened the menu, which then takes this key).
  if (key == Qt::Key_Menu) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, rect().center(),
                           mapToGlobal(rect().center()));
    contextMenuEvent(&menu);
    event->setAccepted(menu.isAccepted());
    return;
  }
  const bool tap = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  TableView* t = table();
  // Enter on the keypad carries the keypad modifier, which is therefore masked out; with Shift,
  // Ctrl or the like the key is passed on.
  if (!tap || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !t) {
    QWidget::keyPressEvent(event);
    return;
  }
  t->rowTapped(this);
}

void TableViewCell::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Qt sends focus events to the focused widget alone, so a control inside the row taking the
  // focus does not come through here.
  ring_->follow(true);
}

void TableViewCell::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  ring_->follow(false);
}

}  // namespace ui

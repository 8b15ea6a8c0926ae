/*
 * Slides a table row sideways to uncover its action buttons, driven by `phase_`. `pressed` finds
 * the row and enters Deciding with an event filter on the native window; the filter then either
 * gives the gesture up or lets `beginSlide` build the buttons and take it over. Letting go calls
 * `animateTo`, which makes the row Open or Closing, and `reset` brings everything back to Idle.
 * `showMenu` offers the same actions as a context menu, without the slide.
 */
#include "platform/ui/row_swipe.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScroller>
#include <QVariantAnimation>
#include <QWindow>

#include "platform/ui/button.h"
#include "platform/ui/context_menu.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

constexpr qreal kDecideDistance = 10;  // sideways before down makes a slide, down first a scroll
constexpr int kSettleMs = 200;
constexpr int kMinButtonWidth = 74;

QColor colorOf(const RowAction& action) {
  if (action.color.isValid()) return action.color;
  return action.style == RowAction::Style::Destructive ? Style::danger() : QColor(199, 199, 204);
}

}  // namespace

RowSwipe::RowSwipe(TableView* table) : QObject(table), table_(table) {
  connect(table, &ScrollView::didScroll, this, [this] {
    if (phase_ == Phase::Open) close(true);
  });
}

void RowSwipe::watch(bool on) {
  // `window_` doubles as the flag for an installed filter, so repeated calls do nothing. If there
  // is no native window yet, nothing is installed.
  if (on && !window_) {
    window_ = table_->window()->windowHandle();
    if (window_) window_->installEventFilter(this);
  } else if (!on && window_) {
    window_->removeEventFilter(this);
    window_ = nullptr;
  }
}

void RowSwipe::pressed(QPoint at) {
  if (phase_ == Phase::Open || phase_ == Phase::Sliding) return;
  // A new press cuts the closing slide short, so that the next gesture starts from Idle.
  if (phase_ == Phase::Closing) reset();
  const QPoint inContent = table_->contentView()->mapFrom(table_->viewport(), at);
  row_.reset();
  for (int s = 0; s < table_->numberOfSections() && !row_; ++s) {
    for (int r = 0; r < table_->numberOfRows(s); ++r) {
      if (table_->rectForRow({s, r}).contains(inContent)) {
        row_ = IndexPath{s, r};
        break;
      }
    }
  }
  if (!row_) return;
  QWidget* top = table_->window();
  // Window coordinates, because the filter compares this with the event's `scenePosition`.
  pressAt_ = table_->viewport()->mapTo(top, at);
  pressedWidget_ = table_->viewport()->childAt(at);
  phase_ = Phase::Deciding;
  watch(true);
}

bool RowSwipe::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease) {
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF delta = mouse->scenePosition() - pressAt_;
  switch (phase_) {
    case Phase::Deciding:
      // Vertical movement is tested first, so a move of (-12, 11) is left to scrolling while (-12,
      // 4) can start a slide; a move to the right gives up as well.
      if (type == QEvent::MouseButtonRelease || std::abs(delta.y()) >= kDecideDistance ||
          delta.x() >= kDecideDistance) {
        phase_ = Phase::Idle;
        watch(false);
        return false;
      }
      if (type == QEvent::MouseMove && delta.x() <= -kDecideDistance && beginSlide()) {
        setOffset(-delta.x());
        return true;
      }
      return false;
    case Phase::Sliding:
      if (type == QEvent::MouseMove) setOffset(-delta.x());
      // With buttons 164 wide in all, letting go at 90 opens the row and at 80 closes it.
      if (type == QEvent::MouseButtonRelease)
        animateTo(offset_ > buttonsWidth_ / 2.0 ? buttonsWidth_ : 0);
      return true;
    case Phase::Open: {
      if (type == QEvent::MouseButtonPress) {
        QWidget* hit = table_->window()->childAt(mouse->scenePosition().toPoint());
        for (const auto& button : std::as_const(buttons_)) {
          if (button && (hit == button || button->isAncestorOf(hit))) return false;
        }
        // The press that closes the row is eaten together with its moves and release, so it does
        // not also act on what lies under it.
        swallowing_ = true;
        close(true);
        return true;
      }
      return false;
    }
    case Phase::Closing:
    case Phase::Idle:
      break;
  }
  if (swallowing_) {
    if (type == QEvent::MouseButtonRelease) {
      swallowing_ = false;
      // If the row closed before the button came up, `reset` left the filter in place for this
      // release, and it is removed here.
      if (phase_ == Phase::Idle) watch(false);
    }
    return true;
  }
  return false;
}

bool RowSwipe::beginSlide() {
  actions_ = table_->actionsForRow(*row_);
  if (actions_.isEmpty()) {
    phase_ = Phase::Idle;
    watch(false);
    return false;
  }
  phase_ = Phase::Sliding;
  // Stops any scroll under way on the viewport, so that the list holds still during the slide.
  QScroller::scroller(table_->viewport())->stop();
  cancelPress();
  clearButtons();
  buttonsWidth_ = 0;
  for (int i = 0; i < actions_.size(); ++i) {
    auto* button = new Button(table_->contentView());
    button->setObjectName("rowAction");
    button->setTitle(actions_[i].title);
    button->setTitleColor(Style::textOnAccent());
    button->setTitleFont(Style::systemFont(15));
    button->setBackgroundColor(colorOf(actions_[i]));
    const int width =
        std::max(kMinButtonWidth, button->fontMetrics().horizontalAdvance(actions_[i].title) + 30);
    button->resize(width, 0);
    connect(button, &Button::clicked, this, [this, i] { act(i); });
    buttonsWidth_ += width;
    buttons_.append(button);
  }
  layout();
  // Dropping the previous connection keeps them from piling up, one for each swipe.
  disconnect(editingEnded_);
  if (Window* w = qobject_cast<Window*>(table_->window())) {
    editingEnded_ = connect(w, &Window::editingEnded, this, [this] { close(true); });
  }
  return true;
}

void RowSwipe::cancelPress() {
  // The widget that took the press sees it end far outside itself: no tap, no click.
  if (TableViewCell* cell = table_->cellForRow(*row_)) cell->pressed_ = false;
  if (!pressedWidget_) return;
  const QPoint away(-100000, -100000);
  QMouseEvent release(QEvent::MouseButtonRelease, away, away, table_->mapToGlobal(away),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Goes straight to the widget, past the filter on the native window, which would take this
  // release for the end of the slide.
  QCoreApplication::sendEvent(pressedWidget_, &release);
  pressedWidget_ = nullptr;
}

int RowSwipe::cellX(IndexPath path) const {
  return row_ == path && phase_ != Phase::Idle && phase_ != Phase::Deciding ? -qRound(offset_) : 0;
}

void RowSwipe::layout() {
  if (!row_ || buttons_.isEmpty()) return;
  const QRect r = table_->rectForRow(*row_);
  // `QRect::right` is the last column inside, hence the 1. The first action sits at the right
  // edge: in a row 320 wide starting at 0, buttons of 74 and 90 start at 246 and 156.
  int right = r.right() + 1;
  TableViewCell* cell = table_->cellForRow(*row_);
  for (const auto& button : std::as_const(buttons_)) {
    if (!button) continue;
    button->setGeometry(right - button->width(), r.y(), button->width(), r.height());
    right -= button->width();
    // Lying under the cell, the buttons come into view as it moves aside.
    if (cell) button->stackUnder(cell);
    button->show();
  }
}

void RowSwipe::setOffset(qreal offset) {
  offset_ = std::clamp<qreal>(offset, 0, buttonsWidth_);
  if (TableViewCell* cell = table_->cellForRow(*row_)) cell->move(cellX(*row_), cell->y());
}

void RowSwipe::animateTo(qreal target) {
  if (animation_) animation_->stop();
  // Open holds from the start of the animation, so a button can be clicked before the row settles.
  phase_ = target > 0 ? Phase::Open : Phase::Closing;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kSettleMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(offset_);
  animation->setEndValue(target);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setOffset(v.toReal()); });
  connect(animation, &QVariantAnimation::finished, this, [this, target] {
    if (target == 0) reset();
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

std::optional<IndexPath> RowSwipe::openRow() const {
  return phase_ == Phase::Open ? row_ : std::nullopt;
}

void RowSwipe::close(bool animated) {
  if (phase_ != Phase::Open && phase_ != Phase::Sliding) return;
  if (animated) {
    animateTo(0);
  } else {
    reset();
  }
}

void RowSwipe::reset() {
  // Has to come first: each animation step goes through `setOffset`, which reads `row_`, and that
  // is cleared below.
  if (animation_) animation_->stop();
  const auto row = row_;
  phase_ = Phase::Idle;
  offset_ = 0;
  if (row) {
    if (TableViewCell* cell = table_->cellForRow(*row)) cell->move(0, cell->y());
  }
  row_.reset();
  clearButtons();
  actions_.clear();
  if (!swallowing_) watch(false);
}

void RowSwipe::clearButtons() {
  for (const auto& button : std::as_const(buttons_)) {
    if (!button) continue;
    button->hide();
    button->deleteLater();  // may be the one whose click is running
  }
  buttons_.clear();
  buttonsWidth_ = 0;
}

void RowSwipe::act(int index) {
  if (phase_ != Phase::Open || !row_ || index >= actions_.size()) return;
  // Copied, since `reset` clears `actions_` and `row_`, and closing starts before the handler
  // runs.
  const auto handler = actions_[index].handler;
  const IndexPath path = *row_;
  close(true);
  if (handler) handler(path);
}

bool RowSwipe::showMenu(TableViewCell* cell, const QContextMenuEvent& event) {
  const auto path = table_->indexPathForCell(cell);
  if (!path) return false;
  const QList<RowAction> actions = table_->actionsForRow(*path);
  if (actions.isEmpty()) return false;
  // Closed without animation, so the buttons are hidden before the menu opens.
  close(false);
  auto* menu = new QMenu(table_);
  menu->setObjectName("rowActionsMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const RowAction& action : actions) {
    // Captured by value, as the local list is gone if the choice comes after this function
    // returns.
    menu->addAction(action.title, table_, [handler = action.handler, path = *path] {
      if (handler) handler(path);
    });
  }
  popUpContextMenu(*menu, event, *cell);
  return true;
}

}  // namespace ui

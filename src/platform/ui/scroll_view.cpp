/*
 * Wraps a QScrollArea and the QScroller on its viewport: the scroller turns mouse drags into state
 * changes and scroll events, and these become the drag, scroll and overscroll signals. Entering
 * the Dragging state opens a Tracking period and leaving it closes that period. Zooming rests on a
 * natural size and a factor: a change sets the factor, calls layoutZoom() to size the content and
 * only then moves the offset where needed. That order matters, because the scroll bars' range
 * comes from the content's size.
 */
#include "platform/ui/scroll_view.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScrollerProperties>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <typeinfo>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/table_view.h"

namespace ui {

// Watches the window for the rest of one touch that began on a plain scroll view: once the
// scroller takes a drag, its moves and release no longer reach the view.
class ScrollView::TouchFollower : public QObject {
 public:
  // As a child of the view it cannot outlive the pointer it holds: a view destroyed in mid-touch
  // takes the filter with it.
  TouchFollower(ScrollView* view, QWindow* window) : QObject(view), view_(view) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    view_->handOver(*mouse, mouse->scenePosition());
    if (type == QEvent::MouseButtonRelease) {
      // The touch is over: the next one may begin before this object is gone.
      watched->removeEventFilter(this);
      view_->follower_ = nullptr;
      deleteLater();
    }
    // The parent gets a copy and the event itself goes on, so the scroller and the controls still
    // see it.
    return false;
  }

 private:
  ScrollView* view_;
};

ScrollView::ScrollView(QWidget* parent) : QScrollArea(parent) {
  // No stop for the keys: its rows and controls are, and reach scrolls them into view. As a
  // stop of its own it drew no ring and Enter did nothing there.
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps the size it is given by setContentSize() or the zoom layout; it is not
  // stretched to the viewport.
  setWidgetResizable(false);
  setWidget(new QWidget);
  widget()->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);

  scroller_ = QScroller::scroller(viewport());
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  QScrollerProperties properties = scroller_->scrollerProperties();
  // Presses reach controls at once; a drag that follows still scrolls.
  properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
  // The metric is in metres: a touch has to move 2 mm before it becomes a drag.
  properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.002);
  properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
  properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.35);
  properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.1);
  // Up and down the content bounces even when it fits the view; sideways it does so only when
  // there is something to scroll.
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                             QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                             QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
  scroller_->setScrollerProperties(properties);
  connect(scroller_, &QScroller::stateChanged, this, &ScrollView::scrollerStateChanged);
}

ScrollView::~ScrollView() {
  // A view destroyed in mid-drag must still balance its begin(): the count is shared, and
  // default-mode timers everywhere would go on waiting.
  if (tracking_) Tracking::end();
}

// tracking_ pairs each begin() with one end(), whatever states the scroller passes through. The
// timers held back by the drag run inside Tracking::end(), so slots of didEndDragging have
// finished before them.
void ScrollView::scrollerStateChanged(QScroller::State state) {
  const bool dragging = state == QScroller::Dragging;
  if (dragging && !tracking_) {
    tracking_ = true;
    dragStart_ = contentOffset();
    Tracking::begin();
    emit willBeginDragging();
  } else if (!dragging && tracking_) {
    tracking_ = false;
    // Only a release that leaves the scroller moving is redirected to a page; a drag that was
    // stopped outright stays where it is.
    if (paging_ && state == QScroller::Scrolling) settleOnNextPage();
    emit didEndDragging();
    Tracking::end();
  }
  // A press that ends without a drag also returns to Inactive, so this signal can come without a
  // willBeginDragging before it.
  if (state == QScroller::Inactive) emit didEndDecelerating();
}

bool ScrollView::isDragging() const { return tracking_; }

void ScrollView::setContentSize(QSize size) {
  widget()->resize(size);
  updateSnapPoints();
}

QSize ScrollView::contentSize() const { return widget()->size(); }

QPoint ScrollView::contentOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ScrollView::setContentOffset(QPoint offset, bool animated) {
  const QPoint target = offset;
  if (animated) {
    scroller_->scrollTo(target, 300);
  } else {
    // A scroll still running would overwrite the new values at its next step. The scroll bars
    // clamp the target to their range.
    scroller_->stop();
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
  }
}

void ScrollView::scrollToMake(const QRect& frame) {
  const QPoint offset = contentOffset();
  // The made range is the visible one plus kOverdraw at both ends. With a height of 600 and offset
  // 0 it ends at 688; a frame whose top is at 700 gives y = 700 - 688 + 1 = 13, which moves the
  // end to 701 and brings the frame's first line inside. A frame already touching the range leaves
  // y alone.
  const int top = offset.y() - kOverdraw;
  const int bottom = offset.y() + viewport()->height() + kOverdraw;
  int y = offset.y();
  if (frame.top() >= bottom) y += frame.top() - bottom + 1;
  if (frame.bottom() < top) y -= top - frame.bottom();
  y = std::clamp(y, 0, verticalScrollBar()->maximum());
  if (y != offset.y()) setContentOffset({offset.x(), y});
}

bool ScrollView::scrollToEdge(bool start) {
  const QPoint offset = contentOffset();
  const int y = start ? 0 : verticalScrollBar()->maximum();
  if (y == offset.y()) return false;
  setContentOffset({offset.x(), y});
  return true;
}

void ScrollView::setContentInsetTop(int top) {
  // The inset is room above the scrolling area where a refresh control can sit.
  insetTop_ = top;
  // The margin makes the viewport shorter by `top`, so page height and zoom centring are worked
  // out from the smaller area.
  setViewportMargins(0, top, 0, 0);
}

void ScrollView::setPagingEnabled(bool paging) {
  paging_ = paging;
  updateSnapPoints();
}

void ScrollView::setBounces(bool bounces) {
  QScrollerProperties properties = scroller_->scrollerProperties();
  const auto policy =
      bounces ? QScrollerProperties::OvershootAlwaysOn : QScrollerProperties::OvershootAlwaysOff;
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                             QVariant::fromValue(policy));
  properties.setScrollMetric(
      QScrollerProperties::HorizontalOvershootPolicy,
      QVariant::fromValue(bounces ? QScrollerProperties::OvershootWhenScrollable : policy));
  scroller_->setScrollerProperties(properties);
}

void ScrollView::settleOnNextPage() {
  // As the phone pages: a drag moves one page at most, in its direction; a nudge of a few
  // points goes back.
  constexpr int kNudge = 8;
  // Where the released drag is heading (the offset itself may not have caught up yet).
  const QPoint now = scroller_->finalPosition().toPoint();
  // Works on one axis: `start` is the offset when the drag began, `at` where it is heading. With
  // pages of 375 in a content of 1125, a drag from 375 heading for 700 has from = 1 and step = 1
  // and lands on 750. Heading for 380 is within the nudge, so it returns to 375.
  auto page = [&](int start, int at, int length, int content) {
    if (length <= 0) return at;
    // Rounds to the nearest page, since a drag may begin while an earlier scroll is still between
    // two pages.
    const int from = (start + length / 2) / length;
    const int step = at > start + kNudge ? 1 : at < start - kNudge ? -1 : 0;
    // Rounds up so a partly filled last page counts: a content of 1000 in pages of 375 gives last
    // = 2. A content no longer than one page gives 0.
    const int last = std::max(0, (content - length + length - 1) / length);
    return std::clamp(from + step, 0, last) * length;
  };
  const QSize view = viewport()->size();
  const QSize content = contentSize();
  scroller_->scrollTo(QPointF(page(dragStart_.x(), now.x(), view.width(), content.width()),
                              page(dragStart_.y(), now.y(), view.height(), content.height())),
                      250);
}

// The interval is the viewport's own size, so this has to run again after a resize as well as
// after a change of paging.
void ScrollView::updateSnapPoints() {
  if (paging_ && viewport()->width() > 0) {
    scroller_->setSnapPositionsX(0, viewport()->width());
    scroller_->setSnapPositionsY(0, std::max(1, viewport()->height()));
  } else {
    // An empty list also clears the interval set while paging was on.
    scroller_->setSnapPositionsX(QList<qreal>());
    scroller_->setSnapPositionsY(QList<qreal>());
  }
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  updateSnapPoints();
  layoutZoom();
}

void ScrollView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  // Comes for any movement of the scroll bars: a drag, momentum, an animation or a plain
  // setContentOffset().
  emit didScroll();
}

bool ScrollView::touchesShouldCancelInContentView(QWidget*) { return true; }

bool ScrollView::handsOn(QEvent::Type phase) const {
  // Exactly these classes: a subclass hands on nothing.
  if (typeid(*this) == typeid(ScrollView)) return true;
  // Moves are refused for a table, and viewportEvent() asks about moves before it makes a
  // follower, so a table never gets one.
  return typeid(*this) == typeid(TableView) && phase == QEvent::MouseButtonPress;
}

void ScrollView::handOver(const QMouseEvent& event, QPointF inWindow) {
  QWidget* next = parentWidget();
  if (!next) return;
  // The parent needs the position in its own coordinates, while the window and global positions
  // stay as they were.
  QMouseEvent copy(event.type(), next->mapFrom(window(), inWindow), inWindow,
                   event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                   event.pointingDevice());
  QCoreApplication::sendEvent(next, &copy);
}

bool ScrollView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (handsOn(QEvent::MouseButtonPress)) handOver(*press, press->scenePosition());
      // The follower needs the native window to filter, and one left from a touch still going on
      // is kept, or the parent would get each move twice.
      if (handsOn(QEvent::MouseMove) && !follower_ && window()->windowHandle()) {
        follower_ = new TouchFollower(this, window()->windowHandle());
      }
      QScrollArea::viewportEvent(event);
      // The base class's mouse handlers ignore the event. Unless it is accepted here, Qt would
      // offer it to the parent too, giving a plain view's parent a second press and a subclass's
      // parent one it should not see.
      event->accept();
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      QScrollArea::viewportEvent(event);
      event->accept();
      return true;
    default:
      break;
  }
  if (event->type() == QEvent::ScrollPrepare) {
    auto* prepare = static_cast<QScrollPrepareEvent*>(event);
    QWidget* hit = viewport()->childAt(prepare->startPos().toPoint());
    if (hit && !touchesShouldCancelInContentView(hit)) {
      // Ignoring the prepare event keeps the scroller from starting on this touch, so the control
      // under it keeps the whole drag.
      prepare->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::Scroll) {
    const auto* scroll = static_cast<QScrollEvent*>(event);
    // A pull past the top has a negative overshoot: y = -30 gives 30 here and 0 for the bottom.
    // Signals go out only on a change, including the last one back to 0.
    const qreal pulled = std::max<qreal>(0, -scroll->overshootDistance().y());
    if (pulled != overscrollTop_) {
      overscrollTop_ = pulled;
      emit overscrolled(pulled);
    }
    const qreal pulledUp = std::max<qreal>(0, scroll->overshootDistance().y());
    if (pulledUp != overscrollBottom_) {
      overscrollBottom_ = pulledUp;
      emit overscrolledBottom(pulledUp);
    }
  }
  return QScrollArea::viewportEvent(event);
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  // With Ctrl the wheel pinches (the zoom view's recogniser has taken it).
  if (zoomView_ && (event->modifiers() & Qt::ControlModifier)) {
    // Accepted without scrolling, so neither this view nor one around it moves during the zoom.
    event->accept();
    return;
  }
  QScrollArea::wheelEvent(event);
}

void ScrollView::setZoomView(QWidget* view) {
  if (zoomView_) zoomView_->removeEventFilter(this);
  zoomView_ = view;
  if (!view) return;
  view->setParent(widget());
  view->show();
  // A view that has no size yet takes the viewport's as its natural size.
  zoomBase_ = view->size().isEmpty() ? viewport()->size() : view->size();
  view->installEventFilter(this);
  // The recogniser is made once and serves later zoom views too: its callback reads zoomView_ each
  // time and does nothing while that is null.
  if (!pinch_) {
    pinch_ = new PinchGestureRecognizer(viewport(), [this](GestureRecognizer& g) {
      auto& pinch = static_cast<PinchGestureRecognizer&>(g);
      if (!zoomView_) return;
      switch (pinch.state()) {
        case GestureRecognizer::State::Began:
          pinchStart_ = zoom_;
          emit willBeginZooming();
          break;
        case GestureRecognizer::State::Changed:
          // The pinch's scale counts from its beginning, so it multiplies the zoom saved at Began:
          // 2x at the start and a scale of 1.5 give 3x.
          applyZoom(pinchStart_ * pinch.scale(), pinch.locationInView());
          break;
        case GestureRecognizer::State::Ended:
        case GestureRecognizer::State::Cancelled:
          emit didEndZooming(zoom_);
          break;
        default:
          break;
      }
    });
  }
  layoutZoom();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
  // Someone else sized the zoom view: at 1x that is its new natural size.
  if (watched == zoomView_ && event->type() == QEvent::Resize && !layingOut_ && zoom_ == 1) {
    zoomBase_ = zoomView_->size();
  }
  return QScrollArea::eventFilter(watched, event);
}

void ScrollView::setZoomViewFrame(const QRect& frame) {
  if (!zoomView_) return;
  zoom_ = 1;
  zoomBase_ = frame.size();
  layingOut_ = true;
  // The content is at least as large as the viewport, but the view stays at `frame`; layoutZoom()
  // would centre it.
  widget()->resize(frame.size().expandedTo(viewport()->size()));
  zoomView_->setGeometry(frame);
  layingOut_ = false;
}

void ScrollView::applyZoom(qreal scale, QPointF focus) {
  // std::clamp needs ordered limits, so a maximum below the minimum counts as the minimum.
  scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
  // The content point under the focus at 1x. With offset 100, focus 50 and zoom 1 it is 150; at
  // zoom 2 the offset becomes 150 * 2 - 50 = 250, and the same point is under the focus again.
  const QPointF content = (QPointF(contentOffset()) + focus) / zoom_;
  zoom_ = scale;
  layoutZoom();
  setContentOffset((content * zoom_ - focus).toPoint());
  emit didZoom();
}

void ScrollView::setZoomScale(qreal scale, bool animated) {
  scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
  // Without animation, or without a zoom view, the factor changes at once and only didZoom is
  // sent; the offset is not adjusted.
  if (!animated || !zoomView_) {
    zoom_ = scale;
    layoutZoom();
    emit didZoom();
    return;
  }
  const QPointF centre = QRectF(viewport()->rect()).center();
  const QPointF content = (QPointF(contentOffset()) + centre) / zoom_;
  animateZoom(scale, content * scale - centre);
}

void ScrollView::zoomToRect(const QRectF& rect, bool animated) {
  if (!zoomView_ || rect.isEmpty()) return;
  const QSizeF view = viewport()->size();
  // The smaller ratio shows the whole rect: 100 x 100 in a view of 300 x 600 gives min(3, 6) = 3,
  // before the limits apply.
  const qreal scale =
      std::clamp(std::min(view.width() / rect.width(), view.height() / rect.height()), minZoom_,
                 std::max(minZoom_, maxZoom_));
  // Where the rect's centre lies in the content at that scale (the zoom view may sit centred
  // in a larger content while it is smaller than the view).
  const QSizeF scaled = QSizeF(zoomBase_) * scale;
  const QSizeF content = scaled.expandedTo(view);
  const QPointF origin((content.width() - scaled.width()) / 2,
                       (content.height() - scaled.height()) / 2);
  // May lie outside the scrollable range when the rect is near an edge; setContentOffset() then
  // stops at the edge.
  const QPointF offset = origin + rect.center() * scale - QPointF(view.width(), view.height()) / 2;
  if (!animated) {
    zoom_ = scale;
    layoutZoom();
    setContentOffset(offset.toPoint());
    emit didZoom();
    return;
  }
  animateZoom(scale, offset);
}

void ScrollView::animateZoom(qreal scale, QPointF offset) {
  emit willBeginZooming();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(250);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  // The starting zoom and offset are captured once, so each step is computed from them and
  // rounding does not add up.
  const qreal from = zoom_;
  const QPointF start = contentOffset();
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this, from, scale, start, offset](const QVariant& v) {
            const qreal t = v.toReal();
            zoom_ = t >= 1 ? scale : from + (scale - from) * t;  // lands exactly on the target
            layoutZoom();
            setContentOffset((start + (offset - start) * t).toPoint());
            emit didZoom();
          });
  connect(animation, &QVariantAnimation::finished, this, [this] { emit didEndZooming(zoom_); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScrollView::layoutZoom() {
  if (!zoomView_) return;
  // setGeometry() below sends a resize event to eventFilter(), which must not take it for a new
  // natural size.
  layingOut_ = true;
  const QSize scaled = (QSizeF(zoomBase_) * zoom_).toSize();
  // A picture smaller than the viewport stays centred in it.
  const QSize content = scaled.expandedTo(viewport()->size());
  widget()->resize(content);
  // With a natural size of 200 x 100 at 1x in a viewport of 300 x 300, the content is 300 x 300
  // and the view sits at (50, 100). Once it outgrows the viewport on an axis, that margin is 0.
  zoomView_->setGeometry(QRect(
      QPoint((content.width() - scaled.width()) / 2, (content.height() - scaled.height()) / 2),
      scaled));
  layingOut_ = false;
}

}  // namespace ui

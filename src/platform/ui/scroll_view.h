#pragma once

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>

class QMouseEvent;

namespace ui {

// A scrolling view with the phone's touch behaviour: dragging the content scrolls it with
// momentum and bounce, a press on a control inside reaches it at once and a drag that starts
// there still scrolls. Optional paging (stops on whole pages) and zoom of one content view.
//
// Touches on the scroll view itself stop here, with one exception the app relies on (a screen
// that ends editing when its background is touched): a plain ScrollView hands every phase of
// a touch (press, moves, release) to the next responder, the widget it sits in, and a plain
// TableView hands on the press only. Subclasses hand on nothing.
class ScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  // The widget that scrolls; give it children and a size (or `setContentSize`).
  QWidget* contentView() const { return widget(); }
  void setContentSize(QSize size);
  QSize contentSize() const;
  QPoint contentOffset() const;
  void setContentOffset(QPoint offset, bool animated = false);
  // Room above the scrolling area (pull-to-refresh keeps its spinner there while it runs).
  void setContentInsetTop(int top);
  int contentInsetTop() const { return insetTop_; }
  void setPagingEnabled(bool paging);
  bool isPagingEnabled() const { return paging_; }
  void setBounces(bool bounces);
  bool isDragging() const;
  // How far the content is pulled past its top edge right now (positive), while bouncing.
  qreal overscrollTop() const { return overscrollTop_; }
  qreal overscrollBottom() const { return overscrollBottom_; }

  // Whether a drag that starts on `view` (a child of the content) scrolls, taking the touch
  // from it. Drags scroll everywhere by default; a subclass keeps them for chosen controls.
  virtual bool touchesShouldCancelInContentView(QWidget* view);

  // The keys' walk through a list that makes only the elements near what it shows (a table, a
  // grid): the element just past those made, after them (`forward`) or before them, scrolled
  // to as far as makes it; null where the list ends that way. A plain scroll view makes all.
  virtual QWidget* makeNextForKeys(bool /*forward*/) { return nullptr; }
  // Such a list scrolled to its start (`forward`) or its end, for keys coming into it from
  // outside; whether it moved.
  virtual bool scrollToEdgeForKeys(bool /*forward*/) { return false; }

  // Zoom: the content view shows `zoomView` scaled between the two limits; a pinch on the view
  // zooms it about the pinch. Resizing the zoom view while at 1x gives it a new natural size.
  void setZoomView(QWidget* view);
  // Back at 1x with the zoom view at `frame` (content coordinates), its size the natural one
  // from now on; a later relayout centres it as usual.
  void setZoomViewFrame(const QRect& frame);
  QWidget* zoomView() const { return zoomView_; }
  qreal minimumZoomScale() const { return minZoom_; }
  qreal maximumZoomScale() const { return maxZoom_; }
  void setMinimumZoomScale(qreal scale) { minZoom_ = scale; }
  void setMaximumZoomScale(qreal scale) { maxZoom_ = scale; }
  qreal zoomScale() const { return zoom_; }
  // An animated change reports willBeginZooming, didZoom on the way and didEndZooming.
  void setZoomScale(qreal scale, bool animated = false);
  // Zooms so `rect` (in the zoom view's natural, unscaled coordinates) fills the view as far as
  // the limits allow, centred on it.
  void zoomToRect(const QRectF& rect, bool animated);

 signals:
  void didScroll();
  void willBeginDragging();
  void didEndDragging();
  void didEndDecelerating();
  void didZoom();
  void willBeginZooming();
  void didEndZooming(qreal scale);
  // The content was pulled past its top by `distance` points (0 when it springs back).
  void overscrolled(qreal distance);
  // The content pulled up past its end by `distance`.
  void overscrolledBottom(qreal distance);

 protected:
  // Elements this far beyond the visible edges are made too, against blank flashes.
  static constexpr int kOverdraw = 88;
  // Scrolls up or down as little as brings `frame` (content coordinates) within `kOverdraw`
  // of the visible part.
  void scrollToMake(const QRect& frame);
  // Scrolls to the top (`start`) or the bottom; whether it moved.
  bool scrollToEdge(bool start);

  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class TouchFollower;
  bool handsOn(QEvent::Type phase) const;
  // Sends a copy of a touch event, given in window coordinates, to the next responder.
  void handOver(const QMouseEvent& event, QPointF inWindow);
  void scrollerStateChanged(QScroller::State state);
  void updateSnapPoints();
  // A paging view's released drag: on to the next page in its direction, or back.
  void settleOnNextPage();
  void layoutZoom();
  // Zoom `scale` keeping the content point under `focus` (a viewport point) where it is.
  void applyZoom(qreal scale, QPointF focus);
  void animateZoom(qreal scale, QPointF offset);

  QScroller* scroller_;
  bool paging_ = false;
  bool tracking_ = false;
  QPoint dragStart_;
  int insetTop_ = 0;
  qreal overscrollTop_ = 0;
  qreal overscrollBottom_ = 0;
  QPointer<TouchFollower> follower_;
  QPointer<QWidget> zoomView_;
  QSize zoomBase_;
  qreal zoom_ = 1;
  qreal minZoom_ = 1;
  qreal maxZoom_ = 1;
  bool layingOut_ = false;
  qreal pinchStart_ = 1;
  QPointer<QObject> pinch_;
};

}  // namespace ui

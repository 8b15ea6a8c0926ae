/*
 * Runs two kinds of animation on a view, each found again through a property on the view that
 * holds the running object. A look animation hides the view and lets a sibling widget paint a
 * snapshot of it with changing opacity and scale, then settles the view's visibility and calls the
 * completion. A frame animation moves the real view through its geometry property. Starting either
 * kind first ends a running one of the same kind, so its completion runs before the new animation
 * begins.
 */
#include "platform/ui/animation.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace ui {
namespace {

constexpr const char* kLookProperty = "ui_lookAnimation";
constexpr const char* kFrameProperty = "ui_frameAnimation";

// Paints the snapshot of the animated view over its place in the parent.
class LookPainter : public QWidget {
 public:
  LookPainter(QWidget* view, QPixmap snapshot, Look from, Look to, int ms,
              AnimationCompletion completion)
      : QWidget(view->parentWidget()),
        view_(view),
        snapshot_(std::move(snapshot)),
        frame_(view->geometry()),
        from_(from),
        to_(to),
        look_(from),
        completion_(std::move(completion)) {
    // Covers the whole parent so a snapshot that grows past the view's own frame is not cut off;
    // the mask below narrows it again.
    setGeometry(parentWidget()->rect());
    // Only the view's place (as large as it grows) takes touches; the rest of the parent
    // keeps its own.
    const qreal grow = std::max({from.scale, to.scale, qreal(1)});
    // A 100x40 view that reaches scale 1.2 gets a 120x48 mask about the same centre.
    const QSizeF grown = QSizeF(frame_.size()) * grow;
    QRectF place(QPointF(), grown);
    place.moveCenter(QRectF(frame_).center());
    setMask(QRegion(place.toAlignedRect()));
    // The first call puts this painter in the view's place in the stacking order, the second puts
    // the view just beneath it, so siblings above the view stay above the snapshot.
    stackUnder(view);
    view->stackUnder(this);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(ms);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& v) {
                       const qreal t = v.toReal();
                       // Fading in from alpha 0, scale 1.2 to alpha 1, scale 1 gives alpha 0.5 and
                       // scale 1.1 at t = 0.5.
                       look_ = {from_.alpha + (to_.alpha - from_.alpha) * t,
                                from_.scale + (to_.scale - from_.scale) * t};
                       update();
                     });
    QObject::connect(&animation_, &QVariantAnimation::finished, this, [this] { end(true); });
    show();
    animation_.start();
  }

  RunningLook running() const { return {from_, to_, animation_.duration()}; }

  // Forgets the view first, so end() leaves the dying widget alone and only completes.
  void viewGone() {
    view_.clear();
    end(false);
  }

  // Ends at the end look; `finished` tells the completion whether it ran its course.
  void end(bool finished) {
    // A finished run, a takeover, finishAnimations() and the view's destruction can all lead here,
    // and deleteLater() keeps the object around for a while, so only the first call counts.
    if (ended_) return;
    ended_ = true;
    animation_.stop();
    hide();
    if (view_) {
      // The property is a plain pointer to this painter. It is cleared before the completion runs,
      // so a completion that starts another look animation does not find this one.
      view_->setProperty(kLookProperty, QVariant());
      view_->setVisible(to_.alpha > 0);
    }
    auto completion = std::move(completion_);
    deleteLater();
    if (completion) completion(finished);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::clamp(look_.alpha, 0.0, 1.0));
    // With the origin at the frame's centre and the picture drawn around it, the scale works about
    // the centre.
    painter.translate(QRectF(frame_).center());
    painter.scale(look_.scale, look_.scale);
    const QSizeF size = QSizeF(frame_.size());
    painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), snapshot_,
                       QRectF(snapshot_.rect()));
  }

 private:
  QPointer<QWidget> view_;
  QPixmap snapshot_;
  QRect frame_;
  Look from_, to_, look_;
  AnimationCompletion completion_;
  QVariantAnimation animation_;
  bool ended_ = false;
};

// The view as it paints itself: where it draws no background its parent shows through, as it
// does while the view is shown. (grab() would fill those parts with the window's background,
// and a full-window overlay that fades would cover the whole window.)
QPixmap snapshotOf(QWidget* view) {
  // At a ratio of 2 a 100x40 view gets a 200x80 pixel snapshot, which stays sharp.
  const qreal ratio = view->devicePixelRatioF();
  QPixmap snapshot(view->size() * ratio);
  snapshot.setDevicePixelRatio(ratio);
  snapshot.fill(Qt::transparent);
  view->render(&snapshot, QPoint(), QRegion(), QWidget::DrawChildren);
  return snapshot;
}

LookPainter* runningLook(QWidget* view) {
  return static_cast<LookPainter*>(view->property(kLookProperty).value<QObject*>());
}

QPropertyAnimation* runningFrame(QWidget* view) {
  return static_cast<QPropertyAnimation*>(view->property(kFrameProperty).value<QObject*>());
}

}  // namespace

void animateLook(QWidget* view, Look from, Look to, int ms, AnimationCompletion completion) {
  // The new animation starts at the `from` it is given, not at the look the old one had reached.
  if (auto* running = runningLook(view)) running->end(false);
  if (ms <= 0 || !view->parentWidget()) {
    view->setVisible(to.alpha > 0);
    if (completion) completion(true);
    return;
  }
  view->show();
  QPixmap snapshot = snapshotOf(view);
  view->hide();
  auto* painter = new LookPainter(view, std::move(snapshot), from, to, ms, std::move(completion));
  view->setProperty(kLookProperty, QVariant::fromValue<QObject*>(painter));
  QObject::connect(view, &QObject::destroyed, painter, [painter] { painter->viewGone(); });
}

void animateFrame(QWidget* view, const QRect& to, int ms, AnimationCompletion completion) {
  if (auto* running = runningFrame(view)) {
    // Reaching the full duration finishes the animation at once, so the geometry read below as the
    // new start is the old end.
    running->setCurrentTime(running->duration());
  }
  if (ms <= 0) {
    view->setGeometry(to);
    if (completion) completion(true);
    return;
  }
  auto* animation = new QPropertyAnimation(view, "geometry", view);
  animation->setDuration(ms);
  animation->setStartValue(view->geometry());
  animation->setEndValue(to);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  view->setProperty(kFrameProperty, QVariant::fromValue<QObject*>(animation));
  // Shared because the slot's lambda is const and could not empty a completion it held directly.
  auto done = std::make_shared<AnimationCompletion>(std::move(completion));
  QObject::connect(animation, &QPropertyAnimation::finished, view, [view, animation, done] {
    if (runningFrame(view) == animation) view->setProperty(kFrameProperty, QVariant());
    animation->deleteLater();
    if (*done) std::exchange(*done, {})(true);
  });
  animation->start();
}

std::optional<RunningLook> runningLookAnimation(QWidget* view) {
  if (auto* look = runningLook(view)) return look->running();
  return std::nullopt;
}

void finishAnimations(QWidget* view) {
  if (auto* look = runningLook(view)) look->end(true);
  if (auto* frame = runningFrame(view)) frame->setCurrentTime(frame->duration());
}

}  // namespace ui

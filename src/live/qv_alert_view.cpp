/*
 * Drives one shared banner through its cycle: show places it above its rest position and slides it
 * in, the end of that slide calls delayPerform, and the delayed hide slides it out again. The
 * strip's position is its rest frame plus a vertical shift, and the slides change only the shift.
 * At most one slide is held at a time, in animation_, and it is cancelled before another starts. A
 * tap or an upward swipe skips the slide out.
 */
#include "live/qv_alert_view.h"

#include <QMouseEvent>
#include <QPalette>
#include <cmath>

#include "platform/main_queue.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {
namespace {

constexpr int kSlideInMs = 300;
constexpr int kSlideOutMs = 250;
constexpr int kStayMs = 3000;

}  // namespace

QvAlertView* QvAlertView::instance() {
  static QvAlertView* banner = new QvAlertView;
  return banner;
}

QvAlertView::QvAlertView() : timeline_(OverlayTimeline::mainLoop()) { setupUI(); }

void QvAlertView::setTimeline(std::shared_ptr<OverlayTimeline> timeline) {
  QvAlertView* banner = instance();
  // The running slide and waiting hides belong to the old timeline, so they are cancelled before
  // it is replaced.
  banner->cancelAnimation();
  for (auto& cancel : banner->delayedHides_) cancel();
  banner->delayedHides_.clear();
  banner->timeline_ = timeline ? std::move(timeline) : OverlayTimeline::mainLoop();
}

void QvAlertView::setupUI() {
  statusBarHeight_ = ui::Style::kStatusBarHeight;
  navBarHeight_ = ui::Style::kNavigationBarHeight;
  const int h = static_cast<int>(statusBarHeight_ + navBarHeight_);
  // Without a key window the banner stays parentless here, and refreshFrame attaches it later.
  if (ui::Window* key = ui::Window::keyWindow()) key->addAboveStatusBar(this);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setHidden(true);
  const int w = parentWidget() ? parentWidget()->width() : ui::Style::kScreenWidth;
  resize(w, h);
  titleLabel()->setGeometry(10, 0, w - 20, h / 2);
  detailLabel()->setGeometry(10, h / 2, w - 20, h / 2);
  auto* swipe = new ui::SwipeGestureRecognizer(
      this, [this](ui::GestureRecognizer& g) { swipeHandler(g); },
      ui::SwipeGestureRecognizer::Direction::Up);
  auto* tap =
      new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer& g) { tapHandler(g); });
  // A stroke upwards is a swipe, never also a tap.
  tap->requireGestureRecognizerToFail(swipe);
}

ui::Label* QvAlertView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = new ui::Label(this);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setFont(ui::Style::boldSystemFont(17));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
  }
  return titleLabel_;
}

ui::Label* QvAlertView::detailLabel() {
  if (!detailLabel_) {
    detailLabel_ = new ui::Label(this);
    detailLabel_->setTextColor(Qt::white);
    detailLabel_->setAlignment(Qt::AlignHCenter);
    detailLabel_->setFont(ui::Style::systemFont(15, QFont::Light));
    detailLabel_->setAdjustsFontSizeToFitWidth(true);
  }
  return detailLabel_;
}

void QvAlertView::refreshFrame() {
  QvAlertView* banner = instance();
  // The strip lives on the key window; one made before there was one joins it now.
  ui::Window* key = ui::Window::keyWindow();
  if (key && banner->parentWidget() != key) key->addAboveStatusBar(banner);
  const int width = banner->parentWidget() ? banner->parentWidget()->width() : banner->width();
  const int h = static_cast<int>(banner->statusBarHeight_ + banner->navBarHeight_);
  // The frame is the rest place without the shift; setTransformY and the slide distances are
  // worked out from it.
  banner->frame_ = QRect(0, 0, width, h);
  banner->setGeometry(banner->frame_.translated(0, static_cast<int>(banner->transformY_)));
  banner->titleLabel()->setGeometry(10, 0, width - 20, h / 2);
  banner->detailLabel()->setGeometry(10, h / 2, width - 20, h / 2);
}

void QvAlertView::refresh(const QString& title, const QString& detail) {
  titleLabel()->setText(title);
  detailLabel()->setText(detail);
}

void QvAlertView::setTransformY(double y) {
  transformY_ = y;
  move(frame_.topLeft() + QPoint(0, static_cast<int>(std::lround(y))));
}

void QvAlertView::cancelAnimation() {
  // The member is emptied before the cancel runs, so animation_ never holds a slide that is
  // already cancelled.
  if (auto cancel = std::exchange(animation_, nullptr)) cancel();
}

void QvAlertView::show(const QString& title, const QString& detail, Block click) {
  QvAlertView* banner = instance();
  ui::Window* key = ui::Window::keyWindow();
  banner->clickBlock_ = std::move(click);
  // A slide still running is dropped where it began: the banner comes in from its rest place.
  if (banner->animation_) {
    banner->cancelAnimation();
    banner->transformY_ = 0;
  }
  // Must come before the shift below, which needs the frame's height.
  refreshFrame();
  banner->refresh(title, detail);
  const double t = banner->transformY_;
  // With a height of 64 and a rest shift of 0, the slide starts at -64, and a quarter of the way
  // through it is at -48.
  banner->setTransformY(t - banner->frame_.height());
  // Qualified because the class's own static show hides the widget's.
  banner->QWidget::show();
  if (key) key->addAboveStatusBar(banner);  // above overlays put up since
  const double from = banner->transformY_;
  banner->animation_ = banner->timeline_->animate(
      kSlideInMs, [banner, from, t](qreal p) { banner->setTransformY(from + (t - from) * p); },
      [banner, t] {
        banner->animation_ = nullptr;
        banner->setTransformY(t);
        delayPerform();
      });
}

void QvAlertView::delayPerform() {
  platform::MainQueue::async([] {
    QvAlertView* banner = instance();
    // Dropping the waiting hides first makes the stay count from the latest call, with one hide
    // pending.
    for (auto& cancel : banner->delayedHides_) cancel();
    banner->delayedHides_.clear();
    banner->delayedHides_.push_back(banner->timeline_->after(kStayMs, [banner] {
      // This hide has fired, so its cancel is dropped before the slide out begins.
      banner->delayedHides_.clear();
      hidden();
    }));
  });
}

void QvAlertView::hidden() { hidden(true); }

void QvAlertView::hidden(bool animated) {
  QvAlertView* banner = instance();
  // A delayed hide that fires after a tap or swipe has hidden the banner ends here.
  if (banner->isHidden()) return;
  if (!animated) {
    banner->cancelAnimation();
    banner->QWidget::hide();
    banner->setTransformY(0);
    return;
  }
  // The slide out starts from wherever the banner is: caught at -32 on its way in, with a height
  // of 64, it moves on to -96.
  banner->cancelAnimation();
  const double from = banner->transformY_;
  const double to = from - banner->frame_.height();
  banner->animation_ = banner->timeline_->animate(
      kSlideOutMs, [banner, from, to](qreal p) { banner->setTransformY(from + (to - from) * p); },
      [banner] {
        banner->animation_ = nullptr;
        // The shift returns to 0 on hiding, as in the unanimated path, because the next show takes
        // the current shift as its rest place.
        banner->setTransformY(0);
        banner->QWidget::hide();
      });
}

// Accepting the event keeps Qt from passing it on to the parent widget beneath.
void QvAlertView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void QvAlertView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void QvAlertView::swipeHandler(ui::GestureRecognizer& recognizer) {
  if (recognizer.state() == ui::GestureRecognizer::State::Ended) hidden(false);
}

void QvAlertView::tapHandler(ui::GestureRecognizer&) {
  // The banner is hidden before the action runs, so the action finds it already gone; with an
  // empty block the tap only hides.
  hidden(false);
  if (clickBlock_) clickBlock_();
}

}  // namespace live

/*
 * Lays a title, a dot and a time label in one row over a rounded back, and keeps the time in step
 * with a length that the owner's callback reports. Calls to show and hidden pass through onMain to
 * start and stop, which reset the count and arm or drop a repeating timer. Each tick asks the
 * callback, rewrites the label if the whole second has changed, and then flashes the dot. seconds_
 * links these steps: it holds the second the label shows.
 */
#include "live/record_indication_lamp_view.h"

#include <QEvent>
#include <QPointer>

#include "platform/main_queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"

namespace live {
namespace {

constexpr int kHeight = 20;
constexpr int kGap = 5;
constexpr int kDotSide = 8;
// How often the lamp reads the recorded length: a new second shows within this.
constexpr int kRefreshMs = 250;

// Runs the work on main: now when already there, else queued, and not once the lamp is gone.
void onMain(RecordIndicationLampView* lamp, std::function<void()> work) {
  if (platform::MainQueue::isMain()) {
    work();
    return;
  }
  platform::MainQueue::async([lamp = QPointer(lamp), work = std::move(work)] {
    if (lamp) work();
  });
}

// One past the last pixel, unlike QRect::right(), so gaps and widths add to it directly.
int rightEdge(const QWidget* view) { return view->x() + view->width(); }

}  // namespace

RecordIndicationLampView::RecordIndicationLampView(QWidget* parent) : QWidget(parent) {}

// Defined here because unique_ptr needs the complete RunLoopTimer to delete it, and the header
// only declares that type.
RecordIndicationLampView::~RecordIndicationLampView() = default;

RecordIndicationLampView* RecordIndicationLampView::initView(QWidget* parent) {
  auto* lamp = new RecordIndicationLampView(parent);
  lamp->setupUI();
  // Hidden explicitly, or Qt would show the lamp together with its parent.
  lamp->hide();
  return lamp;
}

// Works left to right, as each x comes from the right edge of the part before. Text sits one pixel
// above centre: (20 - 12) / 2 - 1 = 3 for the title.
void RecordIndicationLampView::setupUI() {
  back_ = new ui::View(this);
  back_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.6f));
  back_->setCornerRadius(10);
  back_->setAttribute(Qt::WA_TransparentForMouseEvents);
  back_->lower();

  ui::Label* title = titleLabel();
  title->sizeToFit();
  title->setGeometry(10, (kHeight - 12) / 2 - 1, title->width(), 12);
  indicationDot()->setGeometry(rightEdge(title) + kGap, (kHeight - kDotSide) / 2, kDotSide,
                               kDotSide);
  ui::Label* time = timerLabel();
  time->sizeToFit();
  time->setGeometry(rightEdge(indicationDot_) + kGap, (kHeight - 10) / 2 - 1, time->width(), 10);
  setFixedHeight(kHeight);
  setFixedWidth(rightEdge(time) + 10);
  back_->setGeometry(rect());
}

ui::Label* RecordIndicationLampView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = new ui::Label("REC", this);
    titleLabel_->setTextColor(Qt::red);
    titleLabel_->setFont(ui::Style::boldSystemFont(12));
    titleLabel_->setAlignment(Qt::AlignHCenter);
  }
  return titleLabel_;
}

ui::View* RecordIndicationLampView::indicationDot() {
  if (!indicationDot_) {
    indicationDot_ = new ui::View(this);
    indicationDot_->setBackgroundColor(Qt::red);
    indicationDot_->setCornerRadius(kDotSide / 2);
  }
  return indicationDot_;
}

ui::Label* RecordIndicationLampView::timerLabel() {
  if (!timerLabel_) {
    timerLabel_ = new ui::Label("00:00", this);
    timerLabel_->setTextColor(Qt::white);
    timerLabel_->setFont(ui::Style::systemFont(10));
    timerLabel_->setAlignment(Qt::AlignHCenter);
  }
  return timerLabel_;
}

void RecordIndicationLampView::show(std::function<Length()> recorded) {
  onMain(this, [this, recorded = std::move(recorded)]() mutable { start(std::move(recorded)); });
}

void RecordIndicationLampView::hidden() {
  onMain(this, [this] { stop(); });
}

void RecordIndicationLampView::start(std::function<Length()> recorded) {
  recorded_ = std::move(recorded);
  seconds_ = 0;
  // Reset by hand: refreshTimerlabel skips the text while the count equals seconds_, which is 0
  // now.
  timerLabel()->setText("00:00");
  isHoursCount_ = 0;
  timerLabel_->sizeToFit();
  timerLabel_->resize(timerLabel_->width(), 10);
  updateWidthConstraint();
  ui::finishAnimations(indicationDot());
  indicationDot_->show();
  running_ = true;
  // Out of the view tree a shown view would become a window of its own; it waits for its
  // owner to place it.
  if (parentWidget()) QWidget::show();
  // Armed even without a parent, so the count is already current when the lamp is placed.
  addTimer();
}

// Keeps recorded_, so elapsed() still answers afterwards. A show still queued by event() finds
// running_ false and does nothing.
void RecordIndicationLampView::stop() {
  running_ = false;
  removeTimer();
  hide();
  seconds_ = 0;
  timerLabel()->setText("00:00");
  isHoursCount_ = 0;
}

bool RecordIndicationLampView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Qt hides a widget once it has told it of its new parent, so the lamp shows itself after.
  if (event->type() == QEvent::ParentChange && running_ && parentWidget()) {
    // Both conditions are tested again inside, since a stop or a removal may come before the
    // queued call. With the lamp as context, Qt drops the call if the lamp is destroyed.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (running_ && parentWidget()) QWidget::show();
        },
        Qt::QueuedConnection);
  }
  return handled;
}

void RecordIndicationLampView::addTimer() {
  removeTimer();
  timer_ = std::make_unique<ui::RunLoopTimer>(kRefreshMs, true, ui::RunLoopTimer::Mode::Common,
                                              [this] { timerCall(); });
  timer_->start();
}

void RecordIndicationLampView::removeTimer() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

void RecordIndicationLampView::timerCall() {
  const int64_t shown = seconds_;
  refreshTimerlabel();
  // A jump of several seconds gives one flash, and ticks within the same second give none.
  if (seconds_ != shown) dotFlash();
}

void RecordIndicationLampView::dotFlash() {
  ui::animateLook(indicationDot(), {1, 1}, {0, 1}, 1000);
}

void RecordIndicationLampView::refreshTimerlabel() {
  const int64_t s = std::chrono::duration_cast<std::chrono::seconds>(elapsed()).count();
  if (s == seconds_) return;
  seconds_ = s;
  // For s = 3725: h = 1, m = 62 % 60 = 2, sec = 3725 - 3600 - 120 = 5, shown as 01:02:05.
  const int64_t h = s / 3600, m = (s / 60) % 60, sec = s - 3600 * h - 60 * m;
  timerLabel()->setText(h == 0 ? QString::asprintf("%02lld:%02lld", qlonglong(m), qlonglong(sec))
                               : QString::asprintf("%02lld:%02lld:%02lld", qlonglong(h),
                                                   qlonglong(m), qlonglong(sec)));
  timerLabel_->sizeToFit();
  timerLabel_->resize(timerLabel_->width(), 10);
  if (h > 0 && isHoursCount_ == 0) {
    isHoursCount_ = 1;
    updateWidthConstraint();
  }
}

void RecordIndicationLampView::updateWidthConstraint() {
  const int width = rightEdge(timerLabel()) + 10;
  // The right edge must be read before the width changes. At x 200 and 80 wide it is 280; a new
  // width of 100 moves the lamp to x 180.
  const int right = rightEdge(this);
  setFixedWidth(width);
  if (parentWidget()) move(right - width, y());
  back_->setGeometry(rect());
}

}  // namespace live

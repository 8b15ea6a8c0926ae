/*
 * Runs a panel whose card slides up from below and carries a day picker, a play button and the
 * time line of a day's recordings. The panel itself is transparent; slides and drags move only the
 * card inside it. A tap first updates the widgets and then reaches the delegate with the date read
 * from the label, and the owner answers through the draw and modify calls. The recording list must
 * be in place before the draw call, which hands the time line its own copy, and the end of a
 * slide-out clears it.
 */
#include "live/video_play_back_manager_view.h"

#include <QPointer>
#include <algorithm>

#include "live/date_custom.h"
#include "live/time_line_view.h"
#include "platform/main_queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {
namespace {

constexpr int kArrowWidth = 30;
constexpr int kDateWidth = 100;
constexpr int kDateHeight = 30;
constexpr int kPlayHeight = 30;
constexpr int kPlayBottom = 5;
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 3;

const QColor kGrey = QColor::fromRgbF(0.5, 0.5, 0.5);
const QColor kLightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);

QSize keyWindowSize() {
  const ui::Window* key = ui::Window::keyWindow();
  return key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight);
}

// Height of a button `width` wide showing `image` at its proportions.
int heightFor(const ui::Image& image, int width) {
  // A 20 by 40 image at width 30 gives 30 * 40 / 20 = 60. An image without a width gives a square,
  // which also avoids dividing by zero.
  const QSizeF size = image.size();
  return size.width() > 0 ? qRound(width * size.height() / size.width()) : width;
}

ui::View* bar(QWidget* parent, const QColor& colour, qreal radius = 0) {
  auto* view = new ui::View(parent);
  view->setBackgroundColor(colour);
  view->setCornerRadius(radius);
  return view;
}

}  // namespace

// Carries the time line's seeks to the panel. The time line takes its delegate as a weak pointer,
// so the panel has to keep this object alive itself; the guarded pointer turns a call after the
// panel's end into nothing.
class VideoPlayBackManagerView::TimeLineForwarder : public TimeLineViewDelegate {
 public:
  explicit TimeLineForwarder(VideoPlayBackManagerView* panel) : panel_(panel) {}
  void didStopDragViewWithSelectedTime(int time) override {
    if (panel_) panel_->didStopDragViewWithSelectedTime(time);
  }

 private:
  QPointer<VideoPlayBackManagerView> panel_;
};

// The card's children take backView_ as their parent while members are being initialised, so it
// must stay declared before them in the class.
VideoPlayBackManagerView::VideoPlayBackManagerView(QWidget* parent, Calendar calendar)
    : ui::View(parent),
      calendar_(std::move(calendar)),
      timeLineForwarder_(std::make_shared<TimeLineForwarder>(this)),
      backView_(new ui::View(this)),
      separator_(bar(backView_, kGrey)),
      handleTop_(bar(backView_, kGrey, kHandleHeight / 2.0)),
      handleBottom_(bar(backView_, kGrey, kHandleHeight / 2.0)),
      previousDayButton_(new ui::Button(backView_)),
      nextDayButton_(new ui::Button(backView_)),
      dateLabel_(new ui::Label(backView_)),
      playBtn_(new ui::Button(backView_)),
      timeLineView_(new TimeLineView(backView_)) {
  // Chosen once, from the key window's height at construction; later resizes keep it. On a tall
  // window the time line starts at 24 + 30 + 20 = 74, otherwise at 12 + 30 + 0 = 42.
  const bool tall = keyWindowSize().height() > 480;
  margin_ = tall ? 24 : 12;
  gap_ = tall ? 20 : 0;

  // The qualified call clears the panel itself; the class's own setBackgroundColor colours the
  // card instead.
  ui::View::setBackgroundColor(Qt::transparent);
  backView_->setBackgroundColor(Qt::white);
  new ui::PanGestureRecognizer(this, [this](ui::GestureRecognizer& g) { updatePan(g); });
  // Closed, it gives the keys back to the button that opened it.
  ui::KeyboardNavigation::returnKeysWhenHidden(*this);

  // Both arrows share one click handler, which tells them apart by the tag stored here.
  const auto arrow = [this](ui::Button* button, int tag, const char* normal, const char* pressed) {
    button->setProperty("tag", tag);
    button->setImage(ui::Image::named(QLatin1String(normal)));
    button->setImage(ui::Image::named(QLatin1String(pressed)), ui::Button::Highlighted);
    connect(button, &ui::Button::clicked, this, [this, button] { clickTimeSelectButton(button); });
  };
  arrow(previousDayButton_, kPreviousDayTag, "ic_left_normal", "ic_left_pressed");
  arrow(nextDayButton_, kNextDayTag, "ic_right_normal", "ic_right_pressed");

  dateLabel_->setTextColor(kLightGrey);
  dateLabel_->setAlignment(Qt::AlignHCenter);
  dateLabel_->setText(QStringLiteral("2000-01-01"));

  playBtn_->setImage(ui::Image::named(QStringLiteral("ic_play")));
  playBtn_->setImage(ui::Image::named(QStringLiteral("ic_pause")), ui::Button::Selected);
  // Until a list with recordings is drawn there is nothing to play.
  playBtn_->setEnabled(false);
  connect(playBtn_, &ui::Button::clicked, this, [this] { clickPlayButton(); });

  timeLineView_->setDelegate(timeLineForwarder_);

  setDateString(getCurrentTime());
  dateLabel_->setText(dateString_);
  // The base hide is called by name because the class's own hide would notify the delegate and
  // start a slide.
  ui::View::hide();
  backView_->hide();
  layoutSubviews();
}

VideoPlayBackManagerView::~VideoPlayBackManagerView() = default;

// Another clock or zone can make today a different date, so the shown day returns to today. The
// recording list is left alone.
void VideoPlayBackManagerView::setCalendar(Calendar calendar) {
  calendar_ = std::move(calendar);
  revertDateToCurrentDate();
}

// Fully transparent stands for the default white card; show relies on this to reset the colour.
void VideoPlayBackManagerView::setBackgroundColor(const QColor& color) {
  backView_->setBackgroundColor(color.alpha() == 0 ? QColor(Qt::white) : color);
}

void VideoPlayBackManagerView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  layoutSubviews();
}

// Down is one full panel height below the open place, where the card is clipped away by its
// parent.
QRect VideoPlayBackManagerView::cardFrame(bool up) const {
  return QRect(0, up ? 0 : height(), width(), height());
}

void VideoPlayBackManagerView::layoutSubviews() {
  // A slide still running aims at a frame of the old size, so it is ended before the card is
  // placed anew.
  ui::finishAnimations(backView_);
  backView_->setGeometry(cardFrame(cardUp_));
  const int w = width();
  const int h = height();
  separator_->setGeometry(0, 0, w, 1);
  handleTop_->setGeometry((w - kHandleWidth) / 2, 3, kHandleWidth, kHandleHeight);
  handleBottom_->setGeometry((w - kHandleWidth) / 2, 9, kHandleWidth, kHandleHeight);
  // The arrows sit either side of the date, the group centred on the card.
  const int groupLeft = (w - kDateWidth - 2 * kArrowWidth) / 2;
  // At width 320 the group starts at (320 - 100 - 60) / 2 = 80, the date at 110 and the right
  // arrow at 210. Both arrows take the left image's height, so they stay level.
  const int arrowHeight = heightFor(previousDayButton_->image(), kArrowWidth);
  previousDayButton_->setGeometry(groupLeft, margin_, kArrowWidth, arrowHeight);
  nextDayButton_->setGeometry(groupLeft + kArrowWidth + kDateWidth, margin_, kArrowWidth,
                              arrowHeight);
  dateLabel_->setGeometry((w - kDateWidth) / 2, margin_, kDateWidth, kDateHeight);
  const QSizeF play = playBtn_->image().size();
  const int playWidth =
      play.height() > 0 ? qRound(kPlayHeight * play.width() / play.height()) : kPlayHeight;
  const int playTop = h - kPlayBottom - kPlayHeight;
  playBtn_->setGeometry((w - playWidth) / 2, playTop, playWidth, kPlayHeight);
  const int lineTop = margin_ + kDateHeight + gap_;
  // The time line gets what is left between date and play button. On a tall window with h = 200,
  // playTop is 165 and the height 165 - 20 - 74 = 71; a panel too low for it gives 0 rather than a
  // negative height.
  timeLineView_->setGeometry(0, lineTop, w, std::max(0, playTop - gap_ - lineTop));
}

bool VideoPlayBackManagerView::isShowing() {
  // Asks the panel's own hidden flag, so the answer stays true under a hidden parent and until a
  // slide-out has finished.
  isShowing_ = !isHidden();
  return isShowing_;
}

void VideoPlayBackManagerView::show() {
  if (isShowing()) return;
  setBackgroundColor(Qt::transparent);
  // The card is laid out in its low place before anything becomes visible, so it does not flash
  // open ahead of the slide.
  cardUp_ = false;
  layoutSubviews();
  ui::View::show();
  backView_->show();
  delegate_.call([](VideoPlayBackManagerViewDelegate& d) { d.videoPlayBackManagerViewWillShow(); });
  // Set before the slide ends, so that a resize during it lays the card out open.
  cardUp_ = true;
  ui::animateFrame(backView_, cardFrame(true), qRound(animationTime_ * 1000),
                   [panel = QPointer<VideoPlayBackManagerView>(this)](bool) {
                     if (!panel) return;
                     panel->delegate_.call([](VideoPlayBackManagerViewDelegate& d) {
                       d.videoPlayBackManagerViewDidShow();
                     });
                   });
}

void VideoPlayBackManagerView::hide() {
  // Told before the play button is unselected, so during this call isPlaySelected still answers
  // whether playback was on.
  delegate_.call([](VideoPlayBackManagerViewDelegate& d) { d.videoPlayBackManagerViewWillHide(); });
  setPlaySelected(false);
  slideOut(qRound(animationTime_ * 1000));
}

void VideoPlayBackManagerView::slideOut(int ms) {
  cardUp_ = false;
  ui::animateFrame(
      backView_, cardFrame(false), ms, [panel = QPointer<VideoPlayBackManagerView>(this)](bool) {
        if (!panel) return;
        panel->ui::View::hide();
        panel->backView_->hide();
        panel->delegate_.call(
            [](VideoPlayBackManagerViewDelegate& d) { d.videoPlayBackManagerViewDidHide(); });
        // Cleared last, after the owner has been told. The time line keeps its copy until the next
        // draw.
        panel->dataSource_.clear();
      });
}

void VideoPlayBackManagerView::updatePan(ui::GestureRecognizer& gesture) {
  using State = ui::GestureRecognizer::State;
  const double h = backView_->height();
  // The drag is measured from the card's centre at its start, since the translation counts from
  // there too.
  if (gesture.state() == State::Began) tmpCenterY_ = backView_->y() + h / 2;
  const double ty = static_cast<ui::PanGestureRecognizer&>(gesture).translation().y();
  // The card never rises above its open place nor sinks below the panel's bottom.
  const double y = std::clamp(tmpCenterY_ + ty, h / 2, h + height() / 2.0);
  backView_->move(backView_->x(), qRound(y - h / 2));
  if (gesture.state() != State::Ended) return;
  const int ms = qRound(animationTime_ * 1000);
  // Let go in the upper third, the card springs back; lower, it closes. With h = 300 a release at
  // y = 99 reopens it and one at 100 closes it. Either slide takes only part of the full time, as
  // the card is already on its way.
  if (backView_->y() < h / 3) {
    cardUp_ = true;
    ui::animateFrame(backView_, cardFrame(true), ms / 3);
    return;
  }
  // The owner's stop reply unselects the play button on this path.
  delegate_.call([](VideoPlayBackManagerViewDelegate& d) { d.videoPlayBackManagerViewWillHide(); });
  slideOut(ms * 2 / 3);
}

// Stores the day and locks the next-day arrow on today, so the arrows cannot step into the future.
// The label is not touched: callers set it themselves, and it must follow, because the delegate is
// sent the label's text.
void VideoPlayBackManagerView::setDateString(const QString& date) {
  dateString_ = date;
  nextDayButton_->setEnabled(date != getCurrentTime());
}

void VideoPlayBackManagerView::reset() {
  dataSource_.clear();
  // Drawn while the list is empty, this disables the play button, brings the arrows back and
  // centres the time line on noon.
  drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
  setDateString(getCurrentTime());
  dateLabel_->setText(dateString_);
}

void VideoPlayBackManagerView::revertDateToCurrentDate() {
  setDateString(getCurrentTime());
  dateLabel_->setText(dateString_);
}

// Call on the main thread after changing the list. Playback of the earlier list no longer counts,
// so the button returns to unselected; the time line takes the copy in a later turn of the main
// queue.
void VideoPlayBackManagerView::drawVideoPlayBackManagerViewVideoTimeWithRecDataSource() {
  playBtn_->setEnabled(!dataSource_.empty());
  setPlaySelected(false);
  timeLineView_->drawVideoTimeWithDataSource(dataSource_);
}

void VideoPlayBackManagerView::drawVideoPlayBackManagerViewVideoTimeWithTime(int time) {
  timeLineView_->drawVideoTimeWithTime(time);
}

void VideoPlayBackManagerView::drawVideoPlayBackManagerViewVideoTimeToFirstPosition() {
  // The list belongs to main: read it there, then hand over as the other position call does.
  platform::MainQueue::async([panel = QPointer<VideoPlayBackManagerView>(this)] {
    if (!panel) return;
    const int first = panel->dataSource_.empty() ? 0 : panel->dataSource_.front().startTime;
    panel->timeLineView_->drawVideoTimeWithTime(first);
  });
}

void VideoPlayBackManagerView::modifyPlayButtonWithState(uint64_t state) {
  const auto apply = [panel = QPointer<VideoPlayBackManagerView>(this), state] {
    if (!panel) return;
    // 1 is playing and 2 is stopped. Another value keeps the selection, and the arrows are then
    // matched to it again.
    if (state == 1) panel->playBtn_->setSelected(true);
    if (state == 2) panel->playBtn_->setSelected(false);
    panel->setPlaySelected(panel->playBtn_->isSelected());
  };
  // On main the state is current now: queued, it would land after a tap that follows and undo
  // it (a stop showing as playing, or the reverse).
  if (platform::MainQueue::isMain()) {
    apply();
  } else {
    platform::MainQueue::async(apply);
  }
}

void VideoPlayBackManagerView::hadStopGetPBVideoData() {
  platform::MainQueue::async([panel = QPointer<VideoPlayBackManagerView>(this)] {
    // The button is read inside the queued step because widgets belong to the main thread.
    if (panel && panel->playBtn_->isSelected()) panel->setPlaySelected(false);
  });
}

bool VideoPlayBackManagerView::isPlaySelected() const { return playBtn_->isSelected(); }

// Changes the button and the date arrows together; selecting the button alone would leave the day
// open to change during playback.
void VideoPlayBackManagerView::setPlaySelected(bool selected) {
  playBtn_->setSelected(selected);
  // The day stays fixed while it plays.
  hiddenDateBtn(selected);
}

void VideoPlayBackManagerView::hiddenDateBtn(bool hidden) {
  // Visibility leaves the enabled state alone, so on today the next-day arrow comes back still
  // disabled.
  previousDayButton_->setVisible(!hidden);
  nextDayButton_->setVisible(!hidden);
}

void VideoPlayBackManagerView::clickPlayButton() {
  if (dataSource_.empty()) return;
  // Toggled first, so the state sent is the one asked for: 1 to play, 2 to stop. Second and date
  // are read before the call, so a redraw by the owner within it cannot alter them.
  setPlaySelected(!playBtn_->isSelected());
  const uint64_t state = playBtn_->isSelected() ? 1 : 2;
  const int second = timeLineView_->selectedTime();
  const QString date = dateLabel_->text();
  delegate_.call([&](VideoPlayBackManagerViewDelegate& d) {
    d.didClickPlayButtonWithState(state, second, date);
  });
}

void VideoPlayBackManagerView::clickTimeSelectButton(ui::Button* button) {
  const int tag = button->property("tag").toInt();
  if (tag != kPreviousDayTag && tag != kNextDayTag) return;
  const auto shown = dateFromString(dateLabel_->text());
  // A label that does not parse as a date leaves the day as it is and tells nobody.
  if (!shown) return;
  const QString text = getAdjacentDateWithCurrentDate(*shown, tag == kPreviousDayTag ? -1 : 1);
  setDateString(text);
  dateLabel_->setText(text);
  // The old day's list stays in place until the owner supplies and draws the new one.
  delegate_.call(
      [&](VideoPlayBackManagerViewDelegate& d) { d.didSelectedDateWithDateString(text); });
}

// Reached through the forwarder when a drag ends or a held arrow key is let go.
void VideoPlayBackManagerView::didStopDragViewWithSelectedTime(int time) {
  const QString date = dateLabel_->text();
  delegate_.call([&](VideoPlayBackManagerViewDelegate& d) {
    d.didStopDragTimeLineViewWithSelectedTime(time, date);
  });
}

QString VideoPlayBackManagerView::getCurrentTime() const {
  // The clock is read on each call, so a panel left open past midnight takes the new day the next
  // time a date is set.
  return DateCustom::dayText(calendar_.now(), calendar_.zone);
}

std::optional<QDateTime> VideoPlayBackManagerView::dateFromString(const QString& text) const {
  return DateCustom::dateFromString(text, calendar_.zone);
}

QDateTime VideoPlayBackManagerView::getAdjacentDate(const QDateTime& date, int days) const {
  return DateCustom::getAdjacentDate(date, days, calendar_.zone);
}

QString VideoPlayBackManagerView::getAdjacentDateWithCurrentDate(const QDateTime& date,
                                                                 int days) const {
  // Parsing, stepping and printing all use the calendar's zone; mixing zones could move the result
  // to a neighbouring day.
  return DateCustom::dayText(getAdjacentDate(date, days), calendar_.zone);
}

}  // namespace live

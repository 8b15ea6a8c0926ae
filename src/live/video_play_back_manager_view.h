#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devices/video_model.h"
#include "platform/ui/view.h"
#include "platform/weak_delegate.h"

namespace ui {
class Button;
class GestureRecognizer;
class Label;
}  // namespace ui

namespace live {

class TimeLineView;

// What the playback panel reports to its owner, always on the main thread.
class VideoPlayBackManagerViewDelegate {
 public:
  virtual ~VideoPlayBackManagerViewDelegate() = default;
  virtual void videoPlayBackManagerViewWillHide() {}
  virtual void videoPlayBackManagerViewDidHide() {}
  virtual void videoPlayBackManagerViewWillShow() {}
  virtual void videoPlayBackManagerViewDidShow() {}
  // state 1 play, 2 stop; the time line's selected second; the shown date.
  virtual void didClickPlayButtonWithState(uint64_t /*state*/, int /*selectedTime*/,
                                           const QString& /*date*/) {}
  virtual void didSelectedDateWithDateString(const QString& /*date*/) {}
  virtual void didStopDragTimeLineViewWithSelectedTime(int /*selectedTime*/,
                                                       const QString& /*date*/) {}
};

// Where the playback panel's "today" comes from: the zone of the day texts and the present.
struct PlaybackCalendar {
  QTimeZone zone = QTimeZone::systemTimeZone();
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};

// The history playback panel: a white card that slides up from the panel's bottom with a grab
// handle, the day switcher, the day's time line and the play button. It keeps the selected day
// and the day's recordings its owner gives it, and reports the user's actions to its delegate;
// dragging the card down past a third of its height closes it. Dates are "yyyy-MM-dd" texts.
class VideoPlayBackManagerView : public ui::View {
  Q_OBJECT

 public:
  using Calendar = PlaybackCalendar;
  static constexpr int kPreviousDayTag = 10;
  static constexpr int kNextDayTag = 11;

  explicit VideoPlayBackManagerView(QWidget* parent = nullptr, Calendar calendar = {});
  ~VideoPlayBackManagerView() override;

  void setDelegate(std::weak_ptr<VideoPlayBackManagerViewDelegate> delegate) {
    delegate_.set(delegate);
  }
  double animationTime() const { return animationTime_; }
  void setAnimationTime(double seconds) { animationTime_ = seconds; }

  void show();
  void hide();
  bool isShowing();
  void setIsShowing(bool showing) { isShowing_ = showing; }

  QString selectedDate() const { return dateString_; }
  // Another zone or present moment: the panel goes back to that calendar's today.
  void setCalendar(Calendar calendar);
  // Enables the next-day arrow exactly when the date is not today's.
  void setDateString(const QString& date);
  // Empties the list, draws the empty time line and goes back to today.
  void reset();

  std::vector<devices::VideoModel>& dataSource() { return dataSource_; }
  // Hands the list to the time line; the play button is enabled exactly for a non-empty list,
  // and unselected.
  void drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
  // These two may be called from any thread (the time line queues its work on main).
  void drawVideoPlayBackManagerViewVideoTimeWithTime(int time);
  void drawVideoPlayBackManagerViewVideoTimeToFirstPosition();
  // May be called from any thread, on main applied at once: 1 selects the play button, 2
  // unselects it; the day arrows are hidden exactly while it is selected.
  void modifyPlayButtonWithState(uint64_t state);
  void hiddenDateBtn(bool hidden);
  // May be called from any thread: unselects the play button.
  void hadStopGetPBVideoData();
  void revertDateToCurrentDate();
  bool isPlaySelected() const;

  // The date helpers in the panel's calendar.
  QString getCurrentTime() const;
  std::optional<QDateTime> dateFromString(const QString& text) const;
  QDateTime getAdjacentDate(const QDateTime& date, int days) const;
  QString getAdjacentDateWithCurrentDate(const QDateTime& date, int days) const;

  ui::Button* playBtn() const { return playBtn_; }
  ui::Button* previousDayButton() const { return previousDayButton_; }
  ui::Button* nextDayButton() const { return nextDayButton_; }
  ui::View* backView() const { return backView_; }
  ui::Label* dateLabel() const { return dateLabel_; }
  TimeLineView* timeLineView() const { return timeLineView_; }

  void setBackgroundColor(const QColor& color);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TimeLineForwarder;

  void layoutSubviews();
  QRect cardFrame(bool up) const;
  void setPlaySelected(bool selected);
  void clickPlayButton();
  void clickTimeSelectButton(ui::Button* button);
  void updatePan(ui::GestureRecognizer& gesture);
  void slideOut(int ms);
  void didStopDragViewWithSelectedTime(int time);

  Calendar calendar_;
  double tmpCenterY_ = 0;
  bool isShowing_ = false;
  bool cardUp_ = false;
  double animationTime_ = 0.3;
  int margin_;  // above the day switcher
  int gap_;     // around the time line
  platform::WeakDelegate<VideoPlayBackManagerViewDelegate> delegate_;
  std::shared_ptr<TimeLineForwarder> timeLineForwarder_;
  std::vector<devices::VideoModel> dataSource_;
  QString dateString_;
  ui::View* backView_;
  ui::View* separator_;
  ui::View* handleTop_;
  ui::View* handleBottom_;
  ui::Button* previousDayButton_;
  ui::Button* nextDayButton_;
  ui::Label* dateLabel_;
  ui::Button* playBtn_;
  TimeLineView* timeLineView_;
};

}  // namespace live

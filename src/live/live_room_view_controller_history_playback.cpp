// History playback: the live screen plays the recordings on the device's card. The panel picks
// a day and a second; the device lists the day's recordings in pages and streams one on request.
#include <algorithm>

#include "account/app_messages.h"
#include "live/date_custom.h"
#include "live/live_func_view.h"
#include "live/live_room_view_controller.h"
#include "live/live_video_view.h"
#include "live/lvb_button_model.h"
#include "live/session/live_engines.h"
#include "media/my_recoder.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/button.h"

namespace live {
namespace {

constexpr uint64_t kPlaying = LiveRoomViewController::kPlaybackPlaying;
constexpr uint64_t kStopped = LiveRoomViewController::kPlaybackStopped;
// A page with exactly this many records counts as full and leads to a request for the next one; a
// page of any other size ends the list.
constexpr size_t kPageSize = 50;
constexpr int kRestartDelayMs = 1000;
// The time line's right end names the next midnight; play from the day's last second instead.
constexpr int kLastSecondOfDay = 86399;

// Whole milliseconds are the finest step: an instant 1.5 s after the epoch gives 1500 ms and so
// 1500000. The instant must not lie before 1970, as a negative count would wrap round to a huge
// unsigned value.
uint64_t microseconds(const QDateTime& instant) {
  return uint64_t(instant.toMSecsSinceEpoch()) * 1000;
}

uint64_t microseconds(double seconds) { return uint64_t(seconds * 1000 * 1000); }

// Returns before the action has run. It shares the queue with the talk button's toggle, so starts
// and stops keep the order they were asked in. The job holds a reference to the unit, which must
// therefore outlive it.
void onAudioQueue(LiveEngines& engines, void (media::MyRecoder::*action)()) {
  engines.audioQueue.async([&unit = engines.audioUnit(), action] { (unit.*action)(); });
}

}  // namespace

// Call once per screen: a second call would connect the lambdas again and run each handler twice
// per signal. With this screen as the context object, Qt drops the connections when it is
// destroyed.
void LiveRoomViewController::takePlaybackSignals() {
  // The session plays the frames on its threads; what shows of it is main's work.
  HistoryPlaybackMode* mode = &historyPlayback();
  connect(
      mode, &HistoryPlaybackMode::pictureShown, this, [this] { showIndicatorView(false); },
      Qt::QueuedConnection);
  connect(
      mode, &HistoryPlaybackMode::playbackSecond, this,
      [this](int second) { refreshHistoyrPlaybackView(second); }, Qt::QueuedConnection);
  connect(
      mode, &HistoryPlaybackMode::wentBack, this, [this](quint64 play) { playbackWentBack(play); },
      Qt::QueuedConnection);
  // Not forced through the event loop like the three above: when the signal is emitted on the
  // screen's own thread, the button has changed before the emit returns.
  connect(mode, &HistoryPlaybackMode::stopAnswered, this,
          [this](quint64 state) { historyPlaybackView()->modifyPlayButtonWithState(state); });
}

void LiveRoomViewController::setPlaybackCalendar(PlaybackCalendar calendar) {
  playbackCalendar_ = std::move(calendar);
  // Looks at the field, not the accessor, so that setting a calendar does not create the panel.
  if (historyPlaybackView_) historyPlaybackView_->setCalendar(playbackCalendar_);
}

// MARK: opening and closing

void LiveRoomViewController::videoPlayBackManagerViewWillShow() {
  showIndicatorView(true);
  setIsPlayback(true);
  historyPlayback().startList();
  auto& unit = session().engines().audioUnit();
  // Remembers whether the user was talking, not whether a video is being recorded. It must be read
  // before the click below, which is there to turn talk off; closing the panel uses it to turn
  // talk on again.
  isShouldRecord_ = unit.recFlag();
  if (isShouldRecord_) functionView()->clickBtn(LiveFuncButtonTypeIntercom);
  // Live sound stops here; getRecVideoDataWithStartTime() starts the unit again once a recording
  // is asked for.
  if (unit.playFlag()) onAudioQueue(session().engines(), &media::MyRecoder::stopPlay);
  resetPlayCounts();
}

void LiveRoomViewController::videoPlayBackManagerViewDidShow() {
  setTitle(platform::Strings::get("LiveViewLanguage4"));
  getVideoListWithSelectedDateString(std::nullopt);
}

void LiveRoomViewController::videoPlayBackManagerViewWillHide() {
  if (devModel()) setTitle(devModel()->name);
  // Tests for null, not for empty: a name that is empty but not null does not bring in the general
  // title.
  if (title().isNull()) setTitle(platform::Strings::get("LiveViewLanguage1"));
  // A restart still waiting would ask for a recording during live view.
  playbackRestart_.cancel();
  playbackStop();
}

void LiveRoomViewController::videoPlayBackManagerViewDidHide() {
  setIsPlayback(false);
  // A new list makes pages still under way for the closed panel stale, so a late reply cannot fill
  // it after the reset.
  historyPlayback().startList();
  historyPlaybackView()->reset();
  // When the whole screen is going away there is no live view to return to, so neither the picture
  // nor talk is resumed.
  if (isWillDisAppear()) return;
  showIndicatorView(true);
  session().resumeLive();
  if (isShouldRecord_) {
    isShouldRecord_ = false;
    functionView()->clickBtn(LiveFuncButtonTypeIntercom);
  }
}

void LiveRoomViewController::historyPlaybackFunction() {
  auto* panel = historyPlaybackView();
  // Having a parent is what marks the panel as open, so the same call opens and closes it.
  if (panel->parentWidget()) {
    panel->setParent(nullptr);
    return;
  }
  panel->setParent(this);
  layoutViews();
  panel->raise();
}

// MARK: the day's list

uint64_t LiveRoomViewController::dayWindowEndUs(const QString& date) const {
  const QTimeZone& zone = playbackCalendar_.zone;
  const QDateTime now = playbackCalendar_.now();
  // Today's window ends at the present moment, any other day's at the following midnight. An
  // unreadable date gives 0, an end that no record with a later time can pass.
  if (date == DateCustom::dayText(now, zone)) return microseconds(now);
  const auto start = DateCustom::dateFromString(date, zone);
  return start ? microseconds(DateCustom::getAdjacentDate(*start, 1, zone)) : 0;
}

void LiveRoomViewController::getVideoListWithSelectedDateString(
    const std::optional<QString>& date) {
  const QTimeZone& zone = playbackCalendar_.zone;
  const QString day = date.value_or(DateCustom::dayText(playbackCalendar_.now(), zone));
  const auto start = DateCustom::dateFromString(day, zone);
  if (!start) return;
  historyPlayback().askForListPage(microseconds(*start), dayWindowEndUs(day));
}

void LiveRoomViewController::didSelectedDateWithDateString(const QString& date) {
  showIndicatorView(true);
  // A waiting restart still carries the day that was dragged on, and would play it after the user
  // has moved to another.
  playbackRestart_.cancel();
  // Comes before the entries are cleared, so that a late page of the previous day cannot be mixed
  // into the new one.
  historyPlayback().startList();
  auto* panel = historyPlaybackView();
  panel->dataSource().clear();
  panel->drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
  getVideoListWithSelectedDateString(date);
}

void LiveRoomViewController::receivedPlaybackVideoList(std::span<const uint8_t> payload) {
  // A page of an earlier day or opening is dropped.
  const auto page = historyPlayback().listReplied(payload);
  // The reply goes to the playback mode before isPlayback() is checked, so replies stay paired
  // with their requests even when the page is then thrown away.
  if (!page || !isPlayback()) return;
  auto* panel = historyPlaybackView();
  const QTimeZone& zone = playbackCalendar_.zone;
  const auto dayStart = DateCustom::dateFromString(panel->selectedDate(), zone);
  const uint64_t windowStart = dayStart ? microseconds(*dayStart) : 0;
  const uint64_t windowEnd = dayWindowEndUs(panel->selectedDate());
  const auto& records = page->records;
  for (const auto& record : records) {
    // A recording that ends after the window is left out whole, not cut short. One from 23:50 to
    // 00:10 is missing from the first day; if the device lists it for the next day, it appears
    // there from second 0 to 600.
    if (record.beginTime > windowEnd || record.endTime > windowEnd) continue;
    // A recording that ran over midnight into the day starts at its midnight: the hour it began
    // the day before is the end of this day's time line.
    const int begin = record.beginTime < windowStart ? 0
                                                     : DateCustom::standardTimeFromTimeInterval(
                                                           double(record.beginTime), zone);
    panel->dataSource().push_back(
        {begin, DateCustom::standardTimeFromTimeInterval(double(record.endTime), zone), record});
  }
  if (records.size() == kPageSize) {
    // The next page starts where the last record received ends, kept or not; a page that
    // does not move on, or reaches past the window, ends the list.
    const uint64_t next = records.back().endTime;
    // The start has to grow strictly from page to page; otherwise a device repeating the same full
    // page would be asked for it without end. For today the window end is worked out anew with
    // each page, so it moves on with the clock.
    if (next > page->startUs && next < windowEnd) {
      historyPlayback().askForListPage(next, windowEnd);
      return;
    }
  }
  listCompleted();
}

void LiveRoomViewController::listCompleted() {
  // Both tasks below compare the list's day number again when they run, because the user may have
  // picked another day or closed the panel since they were queued.
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  const uint64_t day = historyPlayback().listDay();
  platform::MainQueue::async([weak, day] {
    auto screen = weak.lock();
    if (!screen || screen->historyPlayback().listDay() != day) return;
    screen->showIndicatorView(false);
    QString text = platform::Strings::get("LiveViewLanguage9");
    // The translated text carries a literal %d, replaced here by the number of entries kept, which
    // can be lower than the number of records received.
    text.replace(QStringLiteral("%d"),
                 QString::number(screen->historyPlaybackView()->dataSource().size()));
    account::AppMessages::showMsg(text);
  });
  platform::MainQueue::async([weak, day] {
    auto screen = weak.lock();
    if (!screen || screen->historyPlayback().listDay() != day) return;
    screen->historyPlaybackView()->drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
  });
  historyPlayback().clearPlaybackLastTime();
}

// MARK: play and stop

std::optional<std::pair<double, double>> LiveRoomViewController::playWindow(
    int second, const QString& date) const {
  const QTimeZone& zone = playbackCalendar_.zone;
  const auto day = DateCustom::dateFromString(date, zone);
  // The second is clamped first: 86400 becomes 86399, and -5 becomes 0.
  const auto start =
      DateCustom::timestampFromStandardTime(std::clamp(second, 0, kLastSecondOfDay), date, zone);
  if (!day || !start) return std::nullopt;
  // The end is the next midnight even for today, unlike the list's window, which stops at the
  // present moment.
  const double end = double(DateCustom::getAdjacentDate(*day, 1, zone).toSecsSinceEpoch());
  return std::pair(*start, end);
}

void LiveRoomViewController::didClickPlayButtonWithState(uint64_t state, int selectedTime,
                                                         const QString& date) {
  if (state == kPlaying) {
    playbackRestart_.cancel();
    // States other than playing and stopped fall through both branches and change nothing.
    historyPlayback().setPlaybackState(kPlaying);
    historyPlayback().clearPlaybackLastTime();
    if (const auto window = playWindow(selectedTime, date)) {
      getRecVideoDataWithStartTime(window->first, window->second);
    }
  } else if (state == kStopped) {
    playbackRestart_.cancel();
    playbackStop();
  }
}

void LiveRoomViewController::getRecVideoDataWithStartTime(double startTime, double endTime) {
  showIndicatorView(true);
  onAudioQueue(session().engines(), &media::MyRecoder::startPlay);
  // The busy indicator stays until pictureShown arrives. The lambda keeps its own copy of the
  // zone, so a calendar set later does not alter how this request's times become seconds of the
  // day.
  historyPlayback().requestPlay(microseconds(startTime), microseconds(endTime),
                                [zone = playbackCalendar_.zone](uint64_t timeUs) {
                                  return DateCustom::standardTimeFromTimeInterval(double(timeUs),
                                                                                  zone);
                                });
}

void LiveRoomViewController::playbackStop() {
  resetPlayCounts();
  onAudioQueue(session().engines(), &media::MyRecoder::stopPlay);
  historyPlayback().requestStop();
}

// Nothing hangs on this reply: the first picture shown, not the device's answer, takes the busy
// indicator away.
void LiveRoomViewController::recivedGetPlaybackVideoDataResponse(int /*len*/) {}

void LiveRoomViewController::recivedStopPlaybackVideoDataResponse(
    std::span<const uint8_t> payload) {
  historyPlayback().stopReplied(payload);
}

// MARK: the restart after a drag

void LiveRoomViewController::didStopDragTimeLineViewWithSelectedTime(int selectedTime,
                                                                     const QString& date) {
  auto* panel = historyPlaybackView();
  if (panel->dataSource().empty()) return;
  // Either sign of playing is enough. In a series of drags the first one has already asked for a
  // stop, so the state alone may no longer say playing while the button is still selected.
  if (playbackState() != kPlaying && !panel->playBtn()->isSelected()) return;
  playbackStop();
  // Overwritten by each accepted drag, so the delayed restart plays from the last position.
  playBackDateArr_ = {selectedTime, date};
  delayPerform();
}

void LiveRoomViewController::delayPerform() {
  // A series of drags restarts once, a second after the last one.
  playbackRestart_.cancel();
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  // The timer holds the screen weakly: a restart due after the screen is gone does nothing.
  playbackRestart_ = platform::MainQueue::after(kRestartDelayMs, [weak] {
    if (auto screen = weak.lock()) screen->dragPlaybackHistoryVideoData();
  });
}

void LiveRoomViewController::dragPlaybackHistoryVideoData() {
  historyPlayback().setPlaybackState(kPlaying);
  historyPlayback().clearPlaybackLastTime();
  const auto& [second, date] = playBackDateArr_;
  if (const auto window = playWindow(second, date)) {
    getRecVideoDataWithStartTime(window->first, window->second);
  }
  // Playing again: the button shows it, as it does after a tap.
  historyPlaybackView()->modifyPlayButtonWithState(kPlaying);
}

// MARK: playback frames

void LiveRoomViewController::refreshHistoyrPlaybackView(int second) {
  // Uses the field so that a queued second cannot create the panel. Seconds that arrive after the
  // play button was deselected are dropped, or they would still move the time line.
  auto* panel = historyPlaybackView_;
  if (!panel || !panel->isPlaySelected()) return;
  panel->drawVideoPlayBackManagerViewVideoTimeWithTime(second);
}

void LiveRoomViewController::playbackWentBack(uint64_t play) {
  // Closed or played again meanwhile: that has already decided.
  if (!isPlayback() || historyPlayback().plays() != play) return;
  playbackStop();
  auto* panel = historyPlaybackView();
  // Read after the stop, so the button shows the state the stop left behind.
  panel->modifyPlayButtonWithState(playbackState());
  panel->drawVideoPlayBackManagerViewVideoTimeToFirstPosition();
}

}  // namespace live

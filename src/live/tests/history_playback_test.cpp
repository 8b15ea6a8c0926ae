// History playback on the live screen against the simulated doorbell: the day's list in pages,
// play, stop, the restart after a drag, the frames and the way back to live.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "account/app_messages.h"
#include "held_device_stream.h"
#include "link/recording_info.h"
#include "live/live_func_view.h"
#include "live/live_top_view.h"
#include "live/time_line_view.h"
#include "live/video_play_back_manager_view.h"
#include "live_fixture.h"
#include "media/my_recoder.h"
#include "platform/testing/wait.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "recording_card.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using devlink::FH61RecM_RECINFO_t;
using platform::testing::drainMainQueue;
using platform::testing::fingerPause;
using platform::testing::quietFor;
using platform::testing::waitUntil;

constexpr uint64_t kSecondUs = 1'000'000;
constexpr uint64_t kMinuteUs = 60 * kSecondUs;
constexpr int kTalk = 3;

// Auckland, a day ahead of UTC: today is 2019-01-01 there, at noon.
const QTimeZone& zone() {
  static const QTimeZone auckland("Pacific/Auckland");
  return auckland;
}

uint64_t at(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
  return uint64_t(QDateTime(QDate(year, month, day), QTime(h, m, s), zone()).toMSecsSinceEpoch()) *
         1000;
}

const uint64_t kDay = at(2018, 12, 31);    // the day the tests look at
const uint64_t kToday = at(2019, 1, 1);    // its next midnight
const uint64_t kNow = at(2019, 1, 1, 12);  // the phone's present moment

struct Window {
  uint64_t start, end;
  bool operator==(const Window&) const = default;
};

class HistoryPlayback : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    screen->liveScreen = true;
    screen->setPlaybackCalendar(
        {zone(), [] { return QDateTime::fromMSecsSinceEpoch(qint64(kNow / 1000), zone()); }});
    account::AppMessages::setPresenter([this](const QString& text) { tips.push_back(text); });
    // What the relay got in earlier cases is theirs.
    mark();
    open(doorbell());
    ASSERT_TRUE(waitForPicture(3));
    ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
    ASSERT_TRUE(drainMainQueue());
    panel()->setAnimationTime(0.05);
  }
  void TearDown() override {
    deviceStream_.letGo();
    if (panel()->isShowing()) close();
    // The line skips the second it applied last; the next case's line has applied none yet.
    timeLine()->drawVideoTimeWithTime(0);
    EXPECT_TRUE(drainMainQueue());
    LiveFixture::TearDown();
    device()->resetHandlers();
    device()->setRecordings(std::nullopt);
    screen->liveScreen = false;
    screen->setPlaybackCalendar({});
    account::AppMessages::setPresenter({});
  }

  static std::shared_ptr<devsim::SimulatedDevice> device() {
    return world().devices().find(kDoorbell);
  }
  VideoPlayBackManagerView* panel() { return screen->historyPlaybackView(); }
  TimeLineView* timeLine() { return panel()->timeLineView(); }
  size_t mark() { return mark_ = world().relay().received(kDoorbell).size(); }
  // What the app sent since the mark, of one code.
  std::vector<std::vector<uint8_t>> sent(int cmd) const {
    std::vector<std::vector<uint8_t>> out;
    const auto received = world().relay().received(kDoorbell);
    for (size_t i = mark_; i < received.size(); ++i) {
      if (received[i].cmd == cmd) out.push_back(received[i].payload);
    }
    return out;
  }
  std::vector<Window> windows(int cmd) const {
    std::vector<Window> out;
    for (const auto& payload : sent(cmd)) {
      if (payload.size() >= 16) {
        uint64_t start = 0, end = 0;
        for (int i = 7; i >= 0; --i) start = start << 8 | payload[size_t(i)];
        for (int i = 15; i >= 8; --i) end = end << 8 | payload[size_t(i)];
        out.push_back({start, end});
      }
    }
    return out;
  }
  // Opens the panel (today's list) and, for the day before, steps back; waits for the list.
  void openOn(bool dayBefore = true) {
    const size_t before = tips.size();
    panel()->show();
    ASSERT_TRUE(waitUntil([&] { return tips.size() > before; }));
    if (!dayBefore) return;
    const size_t more = tips.size();
    panel()->previousDayButton()->click();
    ASSERT_TRUE(waitUntil([&] { return tips.size() > more; }));
    ASSERT_TRUE(drainMainQueue());
  }
  void close() {
    panel()->hide();
    ASSERT_TRUE(waitUntil([&] { return !screen->isPlayback(); }));
    ASSERT_TRUE(drainMainQueue());
  }
  // Selects a second and taps play.
  void playAt(int second) {
    timeLine()->drawVideoTimeWithTime(second);
    ASSERT_TRUE(drainMainQueue());
    ASSERT_EQ(timeLine()->selectedTime(), second);
    ASSERT_TRUE(panel()->playBtn()->isEnabled());
    panel()->playBtn()->click();
  }
  bool waitForPlaybackPictures(int64_t count) {
    const int64_t from = screen->playbackPicturesShown();
    return waitUntil([&] { return screen->playbackPicturesShown() >= from + count; });
  }
  // The doorbell has recorded the day's hour from 01:00; its live stream is held.
  void openOnAnHourRecorded() {
    device()->setRecordings(
        devsim::recordingsEvery(kDay + 3600 * kSecondUs, 1, 3600 * kSecondUs, kMinuteUs));
    openOn();
    deviceStream_.hold();
  }
  // Plays from 01:00 and waits until the play command has gone out.
  void playFromOne() {
    mark();
    playAt(3600);
    ASSERT_TRUE(waitUntil([&] {
      return panel()->isPlaySelected() && !sent(devlink::CommandCodeStartPlayback).empty();
    }));
  }
  bool arrowsShown() {
    return panel()->previousDayButton()->isVisibleTo(panel()) &&
           panel()->nextDayButton()->isVisibleTo(panel());
  }

  std::vector<QString> tips;
  size_t mark_ = 0;
  // From the play on the device sends nothing of its own: the test writes the recording's frames.
  HeldDeviceStream deviceStream_;
};

QString tip(int count) { return QStringLiteral("%1 recordings on this day").arg(count); }

// Each card: the list requests sent (where each page starts), the list drawn and the tip.
TEST_F(HistoryPlayback, TheDaysListComesInPagesOfFiftyAndLeavesOutWhatEndsAfterTheWindow) {
  const auto every = [](int count) {
    return devsim::recordingsEvery(kDay + kMinuteUs, count, 10 * kMinuteUs, kMinuteUs);
  };
  const auto endOf = [&](int count, int index) { return every(count)[size_t(index)].endTime; };
  auto acrossMidnight = every(3);
  acrossMidnight.insert(acrossMidnight.begin(), {kDay - kMinuteUs, kDay + kMinuteUs, 0, 0});
  // The page's last record runs into the next day: left out, and the list ends there.
  auto pastTheWindow =
      devsim::recordingsEvery(kToday - 50 * kMinuteUs, 50, kMinuteUs, 30 * kSecondUs);
  pastTheWindow.back().endTime = kToday + kMinuteUs;
  struct Case {
    const char* name;
    std::vector<FH61RecM_RECINFO_t> card;
    std::vector<uint64_t> pageStarts;
    int listed;
    int opensAt;  // the second of the day the time line shows first
  };
  const std::vector<Case> cases = {
      {"empty", {}, {kDay}, 0, 43200},
      {"49", every(49), {kDay}, 49, 60},
      {"50", every(50), {kDay, endOf(50, 49)}, 50, 60},
      {"120", every(120), {kDay, endOf(120, 49), endOf(120, 99)}, 120, 60},
      // Begun the day before: from the day's midnight, not at the day's end.
      {"across midnight", acrossMidnight, {kDay}, 4, 0},
      {"past the window", pastTheWindow, {kDay}, 49, 83400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device()->setRecordings(c.card);
    openOn();
    auto requests = windows(devlink::CommandCodeGetPlaybackList);
    // The first request is today's, at opening.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), (Window{kToday, kNow}));
    std::vector<uint64_t> starts;
    for (size_t i = 1; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].end, kToday);
      starts.push_back(requests[i].start);
    }
    EXPECT_EQ(starts, c.pageStarts);
    EXPECT_EQ(tips.back(), tip(c.listed));
    EXPECT_EQ(int(panel()->dataSource().size()), c.listed);
    EXPECT_EQ(int(timeLine()->dataSource().size()), c.listed);
    EXPECT_EQ(panel()->playBtn()->isEnabled(), c.listed > 0);
    EXPECT_EQ(timeLine()->selectedTime(), c.opensAt);
    EXPECT_FALSE(screen->indicatorView()->isAnimating());
    close();
    mark();
  }
}

TEST_F(HistoryPlayback, TodaysWindowEndsAtTheRequestAndLeavesARunningRecordingOut) {
  auto card = devsim::recordingsEvery(kToday + kMinuteUs, 3, 10 * kMinuteUs, kMinuteUs);
  card.push_back({kNow - kMinuteUs, kNow + kMinuteUs, 0, 0});
  device()->setRecordings(card);
  mark();
  openOn(false);
  EXPECT_EQ(windows(devlink::CommandCodeGetPlaybackList), (std::vector<Window>{{kToday, kNow}}));
  EXPECT_EQ(tips.back(), tip(3));
  EXPECT_FALSE(panel()->nextDayButton()->isEnabled());
}

// Play sends the window from the selected second to the next midnight; the time line's right
// end plays the day's last second.
TEST_F(HistoryPlayback, PlaySendsTheWindowToTheNextMidnightInMicroseconds) {
  device()->setRecordings(devsim::recordingsEvery(kDay, 24, 3600 * kSecondUs, kMinuteUs));
  openOn();
  const auto playSends = [&](int second) {
    mark();
    playAt(second);
    EXPECT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStartPlayback).empty(); }));
    return windows(devlink::CommandCodeStartPlayback);
  };

  // 10:00:00 starts a recording a minute long: playing until stopped.
  EXPECT_EQ(playSends(36000), (std::vector{Window{1'546'203'600'000'000, 1'546'254'000'000'000}}));
  EXPECT_EQ(screen->playbackState(), 1u);
  EXPECT_TRUE(screen->indicatorView()->isAnimating());
  EXPECT_FALSE(arrowsShown());
  panel()->playBtn()->click();
  ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStopPlayback).empty(); }));
  EXPECT_EQ(screen->playbackState(), 2u);

  // The day's last second: a window one second long, which may be over before it is looked at.
  EXPECT_EQ(playSends(86400), (std::vector{Window{1'546'253'999'000'000, 1'546'254'000'000'000}}));
}

// The recording plays: pictures are drawn, never the first after the play, and the time line
// follows the frames' seconds.
TEST_F(HistoryPlayback, FramesAreDrawnAndMoveTheTimeLine) {
  device()->setRecordings(
      devsim::recordingsEvery(kDay + 3600 * kSecondUs, 2, 3600 * kSecondUs, kMinuteUs));
  openOn();
  // From here on the playback path is the picture's only writer: the live loop draws nothing.
  const int64_t livePictures = screen->picturesShown();
  playAt(3600);
  ASSERT_TRUE(waitForPlaybackPictures(1));
  EXPECT_GE(screen->playVideoCount(), 2) << "the first frame after the play is not drawn";
  ASSERT_TRUE(waitUntil([&] { return timeLine()->selectedTime() >= 3601; }));
  EXPECT_LE(timeLine()->selectedTime(), 3660);
  EXPECT_GE(screen->playbackLastTime(), 3600u);
  ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
  EXPECT_EQ(screen->picturesShown(), livePictures);
}

// The recording's frames as the device writes them, 15 a second from 01:00:10.100: the first 14
// fall in one second, the 15th in the next.
constexpr int kFramesInTheFirstSecond = 14;

uint64_t tenPastOne() { return kDay + 3610 * kSecondUs + 100'000; }

// Every frame of a second after the first leaves the time line where it is; the next second
// moves it.
TEST_F(HistoryPlayback, FramesOfOneSecondMoveTheTimeLineOnce) {
  openOnAnHourRecorded();
  ASSERT_NO_FATAL_FAILURE(playFromOne());
  devsim::DeviceVideoStream video(device()->resolution(), tenPastOne());
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 1));
  ASSERT_TRUE(waitUntil([&] { return timeLine()->selectedTime() == 3610; }));
  // A finger holds the time line elsewhere: the next frames of that second leave it there.
  const QPoint from = timeLine()->rect().center();
  const QPoint to = from + QPoint(-100, 0);
  QTest::mousePress(timeLine(), Qt::LeftButton, {}, from);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    fingerPause(10);
    QTest::mouseMove(timeLine(), from + (to - from) * i / kSteps, 16);
  }
  const int held = timeLine()->selectedTime();
  ASSERT_NE(held, 3610);

  const int64_t pictures = screen->playbackPicturesShown();
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, kFramesInTheFirstSecond - 1));
  // A frame's move follows its picture, so all but the last have been handed to main by now.
  ASSERT_TRUE(waitUntil(
      [&] { return screen->playbackPicturesShown() >= pictures + kFramesInTheFirstSecond - 1; }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(screen->playbackPicturesShown(), pictures + kFramesInTheFirstSecond - 1);
  EXPECT_EQ(timeLine()->selectedTime(), held) << "a frame of 01:00:10 moved the time line again";
  EXPECT_EQ(screen->playbackLastTime(), 3610u);

  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 1));
  ASSERT_TRUE(waitUntil([&] { return timeLine()->selectedTime() == 3611; }));
  QTest::mouseRelease(timeLine(), Qt::LeftButton, {}, to, 16);
}

// The counters start again at every stop: the first frame after it is decoded, not drawn,
// whether the play that follows is the opening one or a later one.
TEST_F(HistoryPlayback, TheFirstFrameAfterAStopIsNotDrawnOnEveryPlay) {
  openOnAnHourRecorded();
  for (const char* play : {"the opening play", "a play after a stop"}) {
    SCOPED_TRACE(play);
    ASSERT_NO_FATAL_FAILURE(playFromOne());
    const int64_t pictures = screen->playbackPicturesShown();
    devsim::DeviceVideoStream video(device()->resolution(), tenPastOne());
    ASSERT_NO_FATAL_FAILURE(sendFrames(video, kFramesInTheFirstSecond + 1));
    // The last frame's second shows once every frame before it has been handled.
    ASSERT_TRUE(waitUntil([&] { return timeLine()->selectedTime() == 3611; }));
    EXPECT_EQ(screen->playVideoCount(), kFramesInTheFirstSecond + 1);
    EXPECT_EQ(screen->playbackPicturesShown(), pictures + kFramesInTheFirstSecond);

    panel()->playBtn()->click();
    ASSERT_TRUE(waitUntil([&] {
      return screen->playbackState() == 2 && !panel()->isPlaySelected() &&
             !sent(devlink::CommandCodeStopPlayback).empty();
    }));
    EXPECT_EQ(screen->playVideoCount(), 0);
  }
}

// A frame is counted with its drawing, under the picture writer's lock: one that waits for the
// writer is not counted yet, so a stop's reset meanwhile makes it the first frame, never drawn,
// instead of drawing a frame counted before the reset.
TEST_F(HistoryPlayback, AFrameWaitingForThePictureWriterIsNotCountedYet) {
  openOnAnHourRecorded();
  ASSERT_NO_FATAL_FAILURE(playFromOne());
  devsim::DeviceVideoStream video(device()->resolution(), tenPastOne());
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 2));
  ASSERT_TRUE(waitUntil([&] { return screen->playVideoCount() == 2; }));
  std::unique_lock writer(screen->pictureWriter());
  const int64_t pictures = screen->playbackPicturesShown();  // the second frame's is in
  ASSERT_NO_FATAL_FAILURE(sendFrames(video, 1));
  quietFor(300);  // a frame's hop over loopback
  EXPECT_EQ(screen->playVideoCount(), 2);
  writer.unlock();
  ASSERT_TRUE(waitUntil([&] { return screen->playbackPicturesShown() == pictures + 1; }));
  EXPECT_EQ(screen->playVideoCount(), 3);
}

// The readout of a stopped playback shows no speed, whatever the device still sends after its
// stop; a playing one shows what came in.
TEST_F(HistoryPlayback, TheSpeedReadsZeroWhileStoppedWhateverStillArrives) {
  openOnAnHourRecorded();
  // The test ticks: a tick of the screen's own in between would zero the counts itself.
  screen->removeTimer();
  const std::vector<char> block(320, 0x55);  // one 40 ms sound block, 0.31 kB
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "playing");
    ASSERT_NO_FATAL_FAILURE(playFromOne());
    if (stop) {
      panel()->playBtn()->click();
      ASSERT_TRUE(waitUntil([&] {
        return screen->playbackState() == LiveRoomViewController::kPlaybackStopped &&
               !panel()->isPlaySelected();
      }));
    }
    ASSERT_TRUE(drainMainQueue());
    screen->resetCountLengths();
    screen->dealAndPlayAudioWithData2(block.data(), int(block.size()), 0);
    screen->updateOncePerSecond();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(screen->topView()->speedLabel()->text().toStdString(),
              stop ? "v:0.00kB/s    a:0.00kB/s" : "v:0.00kB/s    a:0.31kB/s");
  }
  screen->addTimer();
}

// Two drags within a second while playing: a stop each, one restart from the second position.
// A drag while stopped sends nothing; closing cancels a restart still waiting.
TEST_F(HistoryPlayback, DragsWhilePlayingRestartOnceASecondAfterTheLast) {
  device()->setRecordings(devsim::recordingsEvery(kDay, 24, 3600 * kSecondUs, 10 * kMinuteUs));
  openOn();
  playAt(3600);
  ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStartPlayback).empty(); }));
  mark();
  const QString date = panel()->selectedDate();
  screen->didStopDragTimeLineViewWithSelectedTime(7200, date);
  screen->didStopDragTimeLineViewWithSelectedTime(10800, date);
  ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStartPlayback).empty(); }));
  EXPECT_EQ(sent(devlink::CommandCodeStopPlayback).size(), 2u);
  EXPECT_EQ(windows(devlink::CommandCodeStartPlayback),
            (std::vector<Window>{{kDay + 10800 * kSecondUs, kToday}}));
  EXPECT_EQ(screen->playbackState(), 1u);
  ASSERT_TRUE(waitUntil([&] { return panel()->playBtn()->isSelected(); }));

  panel()->playBtn()->click();  // stop
  ASSERT_TRUE(waitUntil([&] { return !panel()->isPlaySelected() && arrowsShown(); }));
  ASSERT_TRUE(waitUntil([&] { return sent(devlink::CommandCodeStopPlayback).size() == 3; }));
  mark();
  screen->didStopDragTimeLineViewWithSelectedTime(14400, date);
  quietFor(1500);
  EXPECT_TRUE(sent(devlink::CommandCodeStopPlayback).empty()) << "a drag while stopped";
  EXPECT_TRUE(sent(devlink::CommandCodeStartPlayback).empty());

  playAt(3600);
  screen->didStopDragTimeLineViewWithSelectedTime(7200, date);
  EXPECT_TRUE(screen->isRestartPending());
  close();
  EXPECT_FALSE(screen->isRestartPending());
  mark();
  quietFor(1500);
  EXPECT_TRUE(sent(devlink::CommandCodeStartPlayback).empty()) << "no restart during live view";
}

// A stop reply that comes after the restart, whatever it says, leaves the restarted playback.
TEST_F(HistoryPlayback, ALateStopReplyLeavesTheRestartedPlaybackRunning) {
  device()->setRecordings(devsim::recordingsEvery(kDay, 24, 3600 * kSecondUs, 10 * kMinuteUs));
  device()->setHandler(devlink::CommandCodeStopPlayback,
                       [](devsim::SimulatedDevice&, std::span<const uint8_t>) {
                         return std::vector<devsim::DeviceMessage>{};
                       });
  openOn();
  const QString date = panel()->selectedDate();
  const std::vector<std::vector<uint8_t>> replies = {{0}, {}, {1}};
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.empty() ? -1 : reply[0]);
    playAt(3600);
    mark();
    screen->didStopDragTimeLineViewWithSelectedTime(7200, date);
    ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStartPlayback).empty(); }));
    world().relay().sendMessage(kDoorbell, devlink::CommandCodeStopPlaybackReply, reply);
    ASSERT_TRUE(waitForPlaybackPictures(3));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(screen->playbackState(), 1u);
    EXPECT_TRUE(panel()->playBtn()->isSelected());
    panel()->playBtn()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->playbackState() == 2; }));
  }
}

// Today's recordings, played while the live stream's last frames still arrive, a key frame
// among them: their times lie inside the play's window, yet the recording plays from its own
// first second on.
TEST_F(HistoryPlayback, TodaysRecordingPlaysWhileLiveFramesStillArrive) {
  const uint64_t tenOClock = kToday + 36000 * kSecondUs;
  device()->setRecordings(
      std::vector<FH61RecM_RECINFO_t>{{tenOClock, tenOClock + kMinuteUs, 0, 0}});
  openOn(false);
  deviceStream_.hold();
  devsim::DeviceVideoStream live(device()->resolution(), kNow - 2 * kSecondUs);
  ASSERT_NO_FATAL_FAILURE(sendFrames(live, 3));
  playAt(36000);
  ASSERT_NO_FATAL_FAILURE(sendFrames(live, 2));
  devsim::DeviceVideoStream liveKeyFrame(device()->resolution(), live.nextTimeUs());
  ASSERT_NO_FATAL_FAILURE(sendFrames(liveKeyFrame, 2));

  devsim::DeviceVideoStream recording(device()->resolution(), tenOClock + 100'000);
  ASSERT_NO_FATAL_FAILURE(sendFrames(recording, kFramesInTheFirstSecond + 1));
  ASSERT_TRUE(waitUntil(
      [&] { return timeLine()->selectedTime() == 36001 || screen->playbackState() == 2; }));
  EXPECT_EQ(screen->playbackState(), 1u) << "a live frame was taken for the recording's";
  EXPECT_EQ(timeLine()->selectedTime(), 36001);
  EXPECT_EQ(screen->playbackLastTime(), 36001u);
  EXPECT_TRUE(panel()->isPlaySelected());
}

// The device plays its recordings in its own order: a later one first, so time goes back.
TEST_F(HistoryPlayback, TimeGoingBackStopsAndMovesToTheFirstRecord) {
  device()->setRecordings(
      std::vector<FH61RecM_RECINFO_t>{{kDay + 36000 * kSecondUs, kDay + 36002 * kSecondUs, 0, 0},
                                      {kDay + 32400 * kSecondUs, kDay + 32402 * kSecondUs, 0, 0}});
  openOn();
  mark();
  playAt(28800);
  ASSERT_TRUE(waitUntil([&] { return screen->playbackState() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStopPlayback).empty(); }));
  ASSERT_TRUE(waitUntil([&] { return !panel()->playBtn()->isSelected() && arrowsShown(); }));
  ASSERT_TRUE(waitUntil([&] { return timeLine()->selectedTime() == 36000; }));
  EXPECT_EQ(screen->playbackLastTime(), 0u);
}

// Pages still out when the day changes are dropped; a list that never comes keeps the
// indicator and nothing is asked again; neither is a play that no frame answers.
TEST_F(HistoryPlayback, ADayChangeShowsOnlyTheNewDayAndSilenceRetriesNothing) {
  device()->setRecordings(std::vector<FH61RecM_RECINFO_t>{});
  device()->setHandler(devlink::CommandCodeGetPlaybackList,
                       [](devsim::SimulatedDevice&, std::span<const uint8_t>) {
                         return std::vector<devsim::DeviceMessage>{};
                       });
  mark();
  panel()->show();
  ASSERT_TRUE(waitUntil([&] { return sent(devlink::CommandCodeGetPlaybackList).size() == 1; }));
  ASSERT_TRUE(drainMainQueue());
  panel()->previousDayButton()->click();
  ASSERT_TRUE(waitUntil([&] { return sent(devlink::CommandCodeGetPlaybackList).size() == 2; }));
  quietFor(1500);
  EXPECT_EQ(sent(devlink::CommandCodeGetPlaybackList).size(), 2u);
  EXPECT_TRUE(tips.empty());
  EXPECT_TRUE(screen->indicatorView()->isAnimating());

  const auto page = [](std::vector<FH61RecM_RECINFO_t> records) {
    std::vector<uint8_t> bytes;
    for (const auto& r : records) {
      const auto b = r.encode();
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
  };
  auto& relay = world().relay();
  relay.sendMessage(kDoorbell, devlink::CommandCodeGetPlaybackListReply,
                    page(devsim::recordingsEvery(kToday, 3, kMinuteUs, kSecondUs)));
  relay.sendMessage(
      kDoorbell, devlink::CommandCodeGetPlaybackListReply,
      page(devsim::recordingsEvery(kDay + 3600 * kSecondUs, 2, kMinuteUs, kSecondUs)));
  ASSERT_TRUE(waitUntil([&] { return !tips.empty(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(tips, std::vector<QString>{tip(2)});
  EXPECT_EQ(panel()->dataSource().size(), 2u);
  EXPECT_EQ(timeLine()->selectedTime(), 3600);

  mark();
  playAt(7200);  // nothing was recorded from there on
  quietFor(1500);
  EXPECT_EQ(sent(devlink::CommandCodeStartPlayback).size(), 1u);
  EXPECT_TRUE(screen->indicatorView()->isAnimating());
  EXPECT_TRUE(panel()->playBtn()->isSelected());
}

// Talk is off while the panel is open and on again after; not when the screen leaves.
TEST_F(HistoryPlayback, TalkPausesWhileThePanelIsOpenUnlessTheScreenLeaves) {
  auto& unit = audioUnit();
  // The panel's buttons are built again as it is laid out: asked for each time.
  const auto talk = [&] { return screen->functionView()->button(kTalk); };
  ASSERT_NE(talk(), nullptr);
  screen->clickFunctionView(talk());
  ASSERT_TRUE(waitUntil([&] { return unit.recFlag(); }));
  openOn(false);
  ASSERT_TRUE(waitUntil([&] { return !unit.recFlag(); }));
  EXPECT_FALSE(talk()->isSelected());
  close();
  ASSERT_TRUE(waitUntil([&] { return unit.recFlag(); }));
  EXPECT_TRUE(talk()->isSelected());

  openOn(false);
  ASSERT_TRUE(waitUntil([&] { return !unit.recFlag(); }));
  leave();
  ASSERT_TRUE(waitUntil([&] { return !screen->isPlayback(); }));
  quietFor(500);
  EXPECT_FALSE(unit.recFlag());
  EXPECT_FALSE(talk() && talk()->isSelected());
}

// Closing asks for the live stream again (20) while P2P is up; the title comes back.
TEST_F(HistoryPlayback, ClosingWithP2PUpAsksForTheLiveStreamAgain) {
  openOn(false);
  EXPECT_EQ(screen->title(), QStringLiteral("Playback"));
  const int registrations = world().relay().registrations(kDoorbell);
  mark();
  close();
  EXPECT_EQ(screen->title(), doorbell()->name);
  ASSERT_TRUE(waitUntil([&] { return !sent(devlink::CommandCodeStartAV).empty(); }));
  EXPECT_EQ(sent(devlink::CommandCodeStopPlayback).size(), 1u);
  ASSERT_TRUE(waitForPicture(3));
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  EXPECT_EQ(panel()->selectedDate(), QStringLiteral("2019-01-01"));
  EXPECT_TRUE(panel()->dataSource().empty());
}

}  // namespace

// Without P2P the stream comes on the relay, frames without times: they are drawn off main and
// move nothing; closing reconnects the session.
class RelayPlayback : public HistoryPlayback {
 protected:
  void SetUp() override {
    devsim::RelaySwitches relayOnly;
    relayOnly.p2pReady = false;
    relayOnly.relayFrames = true;
    world().relay().setSwitches(kDoorbell, relayOnly);
    HistoryPlayback::SetUp();
  }
  void TearDown() override {
    HistoryPlayback::TearDown();
    world().relay().setSwitches(kDoorbell, {});
  }
};

TEST_F(RelayPlayback, RelayFramesAreDrawnMovingNothingAndClosingReconnects) {
  ASSERT_LT(screen->p2pHelper()->P2P_GetType(), 0);
  device()->setRecordings(devsim::recordingsEvery(kDay, 24, 3600 * kSecondUs, 10 * kMinuteUs));
  openOn();
  playAt(3600);
  ASSERT_TRUE(waitForPlaybackPictures(5));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(timeLine()->selectedTime(), 3600);
  EXPECT_EQ(screen->playbackLastTime(), 0u);
  const int registrations = world().relay().registrations(kDoorbell);
  close();
  ASSERT_TRUE(waitUntil([&] { return world().relay().registrations(kDoorbell) > registrations; }));
  ASSERT_TRUE(waitForPicture(3));
}

}  // namespace live::testing

#include "live/time_line_view.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/ui/label.h"

namespace live {
namespace {

using platform::testing::drainMainQueue;
using platform::testing::fingerPause;
using platform::testing::waitUntil;

constexpr double kWs = 375;
constexpr double kR = kWs / 24;  // the margin beyond each edge still drawn

struct StopRecorder : TimeLineViewDelegate {
  void didStopDragViewWithSelectedTime(int time) override { stops.push_back(time); }
  std::vector<int> stops;
};

// A time line made for a 375-point screen, as wide as that screen.
struct TimeLine : ::testing::Test {
  TimeLine() {
    line.resize(375, 120);
    line.setDelegate(recorder);
    line.show();
    platform::setLogSink([this](const std::string& l) {
      if (l.starts_with("time line scale: ")) scales.push_back(l);
    });
  }
  ~TimeLine() override { platform::setLogSink(nullptr); }
  void drag(int dx) {
    const QPoint from(187, 60);
    QTest::mousePress(&line, Qt::LeftButton, {}, from);
    fingerPause(10);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      QTest::mouseMove(&line, from + QPoint(dx * i / kSteps, 0), 16);
      fingerPause(10);
    }
    QTest::mouseRelease(&line, Qt::LeftButton, {}, from + QPoint(dx, 0), 16);
  }
  // One notch of Ctrl + wheel; `atMs` is its event's time.
  void wheel(int delta, ulong atMs = 0) {
    QWheelEvent event({187, 60}, line.mapToGlobal(QPointF(187, 60)), {}, {0, delta}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(atMs);
    QCoreApplication::sendEvent(&line, &event);
  }
  void keyPress(Qt::Key k, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, {}, repeat);
    QCoreApplication::sendEvent(&line, &event);
  }
  void keyRelease(Qt::Key k, bool repeat = false) {
    QKeyEvent event(QEvent::KeyRelease, k, Qt::NoModifier, {}, repeat);
    QCoreApplication::sendEvent(&line, &event);
  }
  void goTo(int time) {
    line.drawVideoTimeWithTime(time);
    ASSERT_TRUE(drainMainQueue());
  }
  std::vector<QString> labels() const {
    std::vector<QString> out;
    for (const auto& m : line.marks(375)) {
      if (!m.label.isEmpty()) out.push_back(m.label);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::shared_ptr<StopRecorder> recorder = std::make_shared<StopRecorder>();
  TimeLineView line{nullptr, kWs};
  std::vector<std::string> scales;  // the time line's log of the scales pinches left
};

std::vector<int> notches(int count, int delta) { return std::vector<int>(count, delta); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TimeLine, ANewLineShowsNoonAtTheFinestScale) {
  EXPECT_EQ(line.selectedTime(), 43200);
  EXPECT_EQ(line.timeLabel()->text(), "12:00:00");
  EXPECT_DOUBLE_EQ(line.secTimeScale(), 375.0 / 1800);
  EXPECT_EQ(line.markStep(), 120);
  EXPECT_DOUBLE_EQ(line.drawXScale(), 25);
  // From 11:44 to 12:16, within the margin; labels every ten minutes.
  const auto marks = line.marks(375);
  ASSERT_EQ(marks.size(), 17u);
  EXPECT_EQ(labels(), (std::vector<QString>{"11:50", "12:00", "12:10"}));
  for (const auto& m : marks) {
    SCOPED_TRACE(m.time);
    EXPECT_NEAR(m.x, 187.5 + (m.time - 43200) * 375.0 / 1800, 1e-9);
    const double length = m.time % 3600 == 0 ? 15 : m.time % 600 == 0 ? 10 : 5;
    EXPECT_EQ(m.length, length);
  }
}

TEST_F(TimeLine, TheWholeDayFillsTheWidthInTwoHourSteps) {
  line.setScale(0);  // clamped to the whole day
  EXPECT_DOUBLE_EQ(line.secTimeScale(), line.minSecTimeScale());
  EXPECT_EQ(line.markStep(), 7200);
  EXPECT_DOUBLE_EQ(line.drawXScale(), 375.0 / 12);
  auto marks = line.marks(375);
  std::sort(marks.begin(), marks.end(), [](auto& a, auto& b) { return a.x < b.x; });
  ASSERT_EQ(marks.size(), 13u);
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(marks[i].time, static_cast<int>(i) * 7200);
    EXPECT_NEAR(marks[i].x, i * 375.0 / 12, 1e-9);
    EXPECT_EQ(marks[i].length, 15);
    EXPECT_EQ(marks[i].label, QString::asprintf("%02zu:00", i * 2));
  }
}

// Each band: its step and the spacing of its marks, and which labels it shows.
TEST_F(TimeLine, PicksTheBandAndLabelsByScale) {
  const double min = kWs / 86400, s1 = kWs / 54000, s2 = kWs / 18000, s3 = kWs / 9000;
  struct Case {
    double scale;
    int step;
    int centre;  // selected second
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const Case cases[] = {
      // Just beyond the whole day: hourly marks, labels on even hours only.
      {min * 1.001, 3600, 43200, {"10:00", "12:00", "14:00"}, {"11:00", "13:00"}},
      {s1 * 0.999, 3600, 43200, {"12:00"}, {"11:00", "13:00"}},
      // The 1200 s band; odd hours from Ws / 43200 on.
      {s1 * 1.01, 1200, 43200, {"12:00"}, {"11:00", "12:20"}},
      {kWs / 43200 * 1.001, 1200, 43200, {"11:00", "12:00", "13:00"}, {"12:20", "12:40"}},
      {s2 * 0.999, 1200, 43200, {"11:00", "12:00"}, {"12:20"}},
      // The 600 s band; 20 and 40 minutes from 2r / 1200 on.
      {s2 * 1.01, 600, 43200, {"11:00", "12:00"}, {"12:20", "12:10"}},
      {2 * kR / 1200 * 1.001, 600, 43200, {"12:00", "12:20", "12:40"}, {"12:10", "12:30"}},
      // The 120 s band; the rest of the ten minutes from 2r / 600 on.
      {s3 * 1.01, 120, 43200, {"12:00", "12:20"}, {"12:10", "12:30"}},
      {2 * kR / 600 * 1.001, 120, 43200, {"11:50", "12:00", "12:10"}, {}},
      // Far from noon the same rules hold.
      {min * 1.001, 3600, 7200, {"00:00", "02:00", "04:00"}, {"01:00", "03:00"}},
      {2 * kR / 600 * 1.001, 120, 86400, {"23:50", "24:00"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " at " << c.centre);
    goTo(c.centre);
    line.setScale(c.scale);
    EXPECT_EQ(line.markStep(), c.step);
    const double d = line.drawXScale();
    EXPECT_DOUBLE_EQ(d, line.secTimeScale() * c.step);
    const auto shown = labels();
    for (const char* l : c.shown)
      EXPECT_NE(std::find(shown.begin(), shown.end(), l), shown.end()) << l;
    for (const char* l : c.hidden)
      EXPECT_EQ(std::find(shown.begin(), shown.end(), l), shown.end()) << l;
    for (const auto& m : line.marks(375)) EXPECT_EQ(m.time % c.step, 0) << m.time;
  }
}

// The walks start near the visible area: whatever the second, scale and width, every mark of
// the day within the margin is drawn, once, and none beyond it.
TEST_F(TimeLine, TheWalksDrawEveryMarkWithinTheMargin) {
  struct Case {
    int centre;
    double scale;
    double width;
  };
  const Case cases[] = {{43200, kWs / 1800, 375},  {60, kWs / 1800, 375},
                        {86340, kWs / 1800, 375},  {20000, kWs / 9000 * 1.5, 375},
                        {70000, kWs / 40000, 375}, {3000, kWs / 1800, 750},
                        {80000, kWs / 18000, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.centre << " " << c.scale << " " << c.width);
    goTo(c.centre);
    line.setScale(c.scale);
    const double s = line.secTimeScale();
    const int step = line.markStep();
    std::vector<int> expected;
    for (int t = 0; t <= 86400; t += step) {
      const double x = c.width / 2 + (t - c.centre) * s;
      if (x >= -kR && x <= c.width + kR) expected.push_back(t);
    }
    std::vector<int> drawn;
    for (const auto& m : line.marks(c.width)) drawn.push_back(m.time);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(TimeLine, DragsMoveTheDayAndStopAtItsEnds) {
  drag(-50);  // leftwards: later
  ASSERT_EQ(recorder->stops.size(), 1u);
  EXPECT_NEAR(recorder->stops[0], 43200 + 50 * 1800 / 375, 1);
  EXPECT_EQ(line.timeLabel()->text(), TimeLineView::timeText(line.secTime()));

  line.setScale(0);  // the whole day is 375 points
  drag(300);
  EXPECT_EQ(line.selectedTime(), 0);
  EXPECT_EQ(line.timeLabel()->text(), "00:00:00");
  drag(-300);
  drag(-300);
  EXPECT_EQ(line.selectedTime(), 86400);
  EXPECT_EQ(line.timeLabel()->text(), "24:00:00");
  EXPECT_EQ(recorder->stops.back(), 86400);
  EXPECT_EQ(recorder->stops.at(1), 0);
}

TEST_F(TimeLine, APinchKeepsTheSelectedSecond) {
  goTo(30000);
  const double before = line.secTimeScale();
  wheel(-240);  // begins
  wheel(-240);
  EXPECT_LT(line.secTimeScale(), before);
  EXPECT_EQ(line.selectedTime(), 30000);
  EXPECT_EQ(line.timeLabel()->text(), "08:20:00");
  EXPECT_DOUBLE_EQ(line.offetX(), -(30000 - 43200) * line.secTimeScale());
  for (int i = 0; i < 20; ++i) wheel(-480);
  EXPECT_DOUBLE_EQ(line.secTimeScale(), line.minSecTimeScale());
  EXPECT_EQ(line.markStep(), 7200);
  for (int i = 0; i < 40; ++i) wheel(480);
  EXPECT_DOUBLE_EQ(line.secTimeScale(), line.maxSecTimeScale());
  EXPECT_EQ(line.selectedTime(), 30000);
}

// Each notch of Ctrl + wheel scales by its own factor within the limits: alone, in a burst, or
// apart from the last one, which its event's time tells however late the program gets to it (a
// pinch of its own then); past a limit a notch back scales at once.
TEST_F(TimeLine, EveryWheelNotchScalesByItsOwnFactor) {
  struct Case {
    const char* name;
    bool fromWholeDay;
    std::vector<int> deltas;
    int gapMs;
    size_t pinchesEnded;  // by the last notch, counted from the first
  };
  const Case cases[] = {
      {"one notch out", false, {-120}, 0, 0},
      {"one notch in", true, {120}, 0, 0},
      {"25 notches half a second apart", true, notches(25, 60), 500, 24},
      {"20 in a burst", false, notches(20, -120), 16, 0},
      {"past the whole day and back", false, notches(25, -120) + notches(3, 120), 16, 0},
  };
  ulong now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.setScale(c.fromWholeDay ? 0 : line.maxSecTimeScale());
    now += 1000;  // well after the last case's notches
    double expected = line.secTimeScale();
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      wheel(c.deltas[i], now += c.gapMs);
      if (i == 0) scales.clear();
      expected = std::clamp(expected * std::pow(1.0015, c.deltas[i]), line.minSecTimeScale(),
                            line.maxSecTimeScale());
      const bool reached = std::abs(line.secTimeScale() - expected) <= expected * 1e-9;
      EXPECT_TRUE(reached) << "notch " << i + 1 << ": " << line.secTimeScale() << " for "
                           << expected;
      if (!reached) break;
    }
    EXPECT_EQ(scales.size(), c.pinchesEnded);
    EXPECT_EQ(line.selectedTime(), 43200);
  }
}

// The demo walk reads the scale a wheel pinch left in the log, once the notches stopped.
TEST_F(TimeLine, AWheelPinchLogsTheScaleItLeft) {
  for (int i = 0; i < 25; ++i) wheel(-120);
  ASSERT_TRUE(waitUntil([&] { return !scales.empty(); }));
  EXPECT_EQ(scales.size(), 1u);
  EXPECT_TRUE(scales.back().starts_with("time line scale: 86400 s across the screen"))
      << scales.back();
}

// By keys: Left and Right move the selected second a mark step of the scale, within the day, and
// seek when let go, a held arrow once; + and - scale as a notch of the wheel does.
TEST_F(TimeLine, KeysMoveTheDayAndScaleIt) {
  EXPECT_TRUE(line.focusPolicy() & Qt::TabFocus);
  QTest::keyClick(&line, Qt::Key_Right);
  EXPECT_EQ(line.selectedTime(), 43200 + 120);
  EXPECT_EQ(line.timeLabel()->text(), "12:02:00");
  QTest::keyClick(&line, Qt::Key_Left);
  QTest::keyClick(&line, Qt::Key_Left);
  EXPECT_EQ(line.selectedTime(), 43200 - 120);
  EXPECT_EQ(recorder->stops, (std::vector<int>{43320, 43200, 43080}));

  const double finest = line.secTimeScale();
  QTest::keyClick(&line, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(line.secTimeScale(), finest * std::pow(1.0015, -120));
  EXPECT_EQ(scales.size(), 1u);
  QTest::keyClick(&line, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(line.secTimeScale(), finest);
  EXPECT_EQ(line.selectedTime(), 43080);

  line.setScale(0);  // marks every two hours
  recorder->stops.clear();
  keyPress(Qt::Key_Right);
  keyRelease(Qt::Key_Right, true);
  keyPress(Qt::Key_Right, true);
  keyRelease(Qt::Key_Right, true);
  keyPress(Qt::Key_Right, true);
  EXPECT_EQ(line.selectedTime(), 43080 + 3 * 7200);
  EXPECT_TRUE(recorder->stops.empty()) << "a seek while the arrow is held";
  keyRelease(Qt::Key_Right);
  EXPECT_EQ(recorder->stops, (std::vector<int>{64680}));
  for (int i = 0; i < 4; ++i) QTest::keyClick(&line, Qt::Key_Right);
  EXPECT_EQ(line.selectedTime(), 86400);
  EXPECT_EQ(line.timeLabel()->text(), "24:00:00");
  for (int i = 0; i < 14; ++i) QTest::keyClick(&line, Qt::Key_Left);
  EXPECT_EQ(line.selectedTime(), 0);
  EXPECT_EQ(recorder->stops.back(), 0);

  // With another modifier the keys are the window's.
  const size_t seeks = recorder->stops.size();
  QTest::keyClick(&line, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(line.selectedTime(), 0);
  EXPECT_EQ(recorder->stops.size(), seeks);
}

TEST_F(TimeLine, DrawsTheRecordedStretchesOfTheDayOnly) {
  line.setScale(0);
  const double s = kWs / 86400;
  std::vector<devices::VideoModel> list(4);
  list[0].startTime = 86280;  // 23:58 to 00:02, across midnight
  list[0].endTime = 120;
  list[1].startTime = 3600;
  list[1].endTime = 7200;
  list[2].startTime = 50000;  // ends where it starts
  list[2].endTime = 50000;
  list[3].startTime = 80000;
  list[3].endTime = 86399;
  line.drawVideoTimeWithDataSource(list);
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(line.selectedTime(), 86280);  // the first entry's start
  EXPECT_EQ(line.dataSource().size(), 4u);
  goTo(43200);
  const auto drawn = line.stretches(375);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NEAR(drawn[0].x, 3600 * s, 1e-9);
  EXPECT_NEAR(drawn[0].width, 3600 * s, 1e-9);
  EXPECT_NEAR(drawn[1].x, 80000 * s, 1e-9);

  // At the finest scale a stretch reaching beyond the left edge starts at the margin.
  line.setScale(1);
  goTo(5000);
  const auto near = line.stretches(375);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_DOUBLE_EQ(near[0].x, -kR);

  line.drawVideoTimeWithDataSource({});
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(line.selectedTime(), 43200);
  EXPECT_TRUE(line.stretches(375).empty());
}

TEST_F(TimeLine, ARepeatedSecondIsSkipped) {
  goTo(0);  // the last second applied starts at 0
  EXPECT_EQ(line.selectedTime(), 43200);
  std::thread frames([this] {
    line.drawVideoTimeWithTime(500);
    line.drawVideoTimeWithTime(500);
  });
  frames.join();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(line.selectedTime(), 500);
  EXPECT_EQ(line.timeLabel()->text(), "00:08:20");
  drag(-100);
  const int dragged = line.selectedTime();
  EXPECT_NE(dragged, 500);
  goTo(500);
  EXPECT_EQ(line.selectedTime(), dragged);
  goTo(501);
  EXPECT_EQ(line.selectedTime(), 501);
}

}  // namespace
}  // namespace live

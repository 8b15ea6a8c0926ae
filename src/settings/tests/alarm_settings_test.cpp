/*
 * Drives the alarm screen and its time picker against a simulated cloud and relay, and checks what
 * is shown, sent and stored. The save test goes in through the settings screen, so that its
 * messages travel over the relay; the other screen tests push the alarm screen alone with a stored
 * record. Whatever crosses threads is awaited with waitUntil, and the save time-out is fired by
 * hand through timeOuts_, so no test sits through ten seconds. The simulated servers come from
 * settingsWorld() and not from the test itself, so failures arranged there are undone before a
 * test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "platform/strings.h"
#include "platform/testing/keyboard.h"
#include "platform/testing/stepped_animation_driver.h"
#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/label.h"
#include "platform/ui/picker_wheel.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "settings/set_alarm1_view_controller.h"
#include "settings/set_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;
using platform::testing::SteppedAnimationDriver;

class AlarmSettings : public ScreenTest {
 protected:
  // The alarm screen alone, for a stored record.
  std::shared_ptr<SetAlarm1ViewController> openAlone(const AlarmSetting_t& stored) {
    auto screen = std::make_shared<SetAlarm1ViewController>(timeOuts_);
    screen->setDeviceModel(deviceModelFor(uid_));
    screen->setAlarmSettingModel(AlarmSettingModel::fromSetting(stored));
    nav_->pushViewController(screen, false);
    // The tests read the screen's buttons and labels right away, so the view has to be loaded
    // before the screen is handed out.
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }

  std::string uid_ = devsim::CloudDevices::kSecondDoorbell;
};

TEST_F(AlarmSettings, SaveSendsTheWindowAndDelayWithTheDetectionValuesAsRead) {
  auto& settings = settingsWorld().deviceSettings();
  auto& relay = settingsWorld().relay();
  auto state = settings.state(uid_);
  state.alarm = devsim::DeviceSettingsServer::alarmBytes(-3, 7, 480, 1200, 30);
  // Silent keeps the simulated device from answering the save, so the test decides when each 105
  // reply comes and what it says.
  state.result = devsim::DeviceSettingsServer::Result::Silent;
  settings.setState(uid_, state);

  auto root = openRoot(deviceModelFor(uid_));
  root->getAlarmInfoMethod();
  SetAlarm1ViewController* alarm = waitForTop<SetAlarm1ViewController>();
  ASSERT_TRUE(alarm);
  EXPECT_EQ(alarm->timeButton(SetAlarm1ViewController::kStartTag)->title(), "08:00");
  EXPECT_EQ(alarm->timeButton(SetAlarm1ViewController::kEndTag)->title(), "20:00");
  EXPECT_EQ(alarm->delayLabel()->text(), "30");

  // Only the start and the delay change; the end and the two detection values must go back just as
  // they were read.
  alarm->clickConfirmButtonWithTime(510, "08:30", SetAlarm1ViewController::kStartTag);
  // Position 26 stands for a delay of 51 - 26 = 25, the value expected in byte 12.
  alarm->slider()->setValue(26);
  alarm->sliderEnd();

  // No answer: the tip at the time-out, and a late "applied" still closes the screen.
  alarm->clickSaveButton();
  // The emptiness test must stand first, as back() on an empty list is undefined.
  ASSERT_TRUE(waitUntil(
      [&] { return !relay.received(uid_).empty() && relay.received(uid_).back().cmd == 104; }));
  // By offset: -3 as 0xFD and 7, two reserved zeros, 510 (0x01FE) as FE 01 00 00, 1200 (0x04B0) as
  // B0 04 00 00, the delay 25, then three reserved zeros.
  const std::vector<uint8_t> expected = {0xFD, 7,    0, 0, 0xFE, 0x01, 0, 0,
                                         0xB0, 0x04, 0, 0, 25,   0,    0, 0};
  EXPECT_EQ(relay.received(uid_).back().payload, expected);
  // The time-out is filed under the screen's address; its length is checked here and then it is
  // fired without the wait.
  EXPECT_EQ(timeOuts_->ms(alarm), 10000);
  timeOuts_->fire(alarm);
  ASSERT_TRUE(waitUntil([&] { return topTip() == Strings::get("AlarmSettingViewLanguage16"); }));
  dismissTips();

  // Not applied: the screen stays.
  ASSERT_TRUE(relay.sendMessage(uid_, 105, {0}));
  ASSERT_TRUE(waitUntil([&] { return topTip() == Strings::get("AlarmSettingViewLanguage7"); }));
  EXPECT_EQ(nav_->topViewController(), alarm);
  dismissTips();

  // Applied, late: the screen pops.
  alarm->clickSaveButton();
  // Counts the saves instead of looking at the last message, which is already a 104 from the first
  // save. Only when the second has arrived does the fired time-out belong to it.
  ASSERT_TRUE(waitUntil([&] {
    int saves = 0;
    for (const auto& m : relay.received(uid_)) saves += m.cmd == 104;
    return saves == 2;
  }));
  timeOuts_->fire(alarm);
  ASSERT_TRUE(relay.sendMessage(uid_, 105, {1}));
  // The time-out has already fired, so this shows that it ends the wait but not the screen's
  // interest in the reply.
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root.get(); }));
  EXPECT_TRUE(waitUntil([&] { return topTip() == Strings::get("AlarmSettingViewLanguage6"); }));
  // Lets the simulated device answer again for whatever uses it next.
  state.result = devsim::DeviceSettingsServer::Result::Applied;
  settings.setState(uid_, state);
}

TEST_F(AlarmSettings, SliderPositionsGiveTheDelay) {
  auto screen = openAlone({.startTime = 0, .endTime = 60, .delay = 0});
  EXPECT_EQ(screen->slider()->value(), 0);
  EXPECT_EQ(screen->delayLabel()->text(), Strings::get("AlarmSettingViewLanguage15"));
  // Position 0 means a delay of 0 and has a text of its own. From 1 up the delay is 51 minus the
  // whole position, so moving right shortens it: 1 gives 50, 26.7 is cut to 26 and gives 25, and
  // 50 gives 1.
  const struct {
    float position;
    int delay;
    QString label;
  } cases[] = {
      {0, 0, Strings::get("AlarmSettingViewLanguage15")},
      {1, 50, "50"},
      {26.7f, 25, "25"},
      {50, 1, "1"},
  };
  for (const auto& c : cases) {
    screen->slider()->setValue(c.position);
    screen->sliderEnd();
    EXPECT_EQ(screen->workingModel()->delay, c.delay) << c.position;
    EXPECT_EQ(screen->delayLabel()->text(), c.label) << c.position;
    // The slider itself must settle on the whole position, 26 after 26.7, so that it agrees with
    // the delay shown.
    EXPECT_EQ(screen->slider()->value(), std::trunc(c.position));
  }
}

TEST_F(AlarmSettings, EveryTextKeepsTheSideInsetsSliderEndsIncluded) {
  auto screen = openAlone({.startTime = 480, .endTime = 1200, .delay = 30});
  const auto places = textPlaces(screen.get());
  // These texts must be found first: the inset check below looks only at what the map holds, so a
  // missing label would pass it unnoticed.
  for (const char* key : {"AlarmSettingViewLanguage5", "AlarmSettingViewLanguage3",
                          "AlarmSettingViewLanguage10", "AlarmSettingViewLanguage12"})
    EXPECT_TRUE(places.count(Strings::get(key))) << key;
  // Takes 20 pixels off the left and the right; the top and bottom stay at the window's edges.
  const QRect inset = window_->rect().adjusted(20, 0, -20, 0);
  for (const auto& [text, place] : places)
    EXPECT_TRUE(inset.contains(place))
        << text.toStdString() << " at " << place.x() << "+" << place.width();
  // The slider runs between its two end labels.
  const QRect slider(screen->slider()->mapTo(window_.get(), QPoint()), screen->slider()->size());
  // QRect::right() is the last column inside the rectangle, x + width - 1, so labels that just
  // touch the slider still pass.
  EXPECT_LE(places.at(Strings::get("AlarmSettingViewLanguage5")).right(), slider.left());
  EXPECT_GE(places.at(Strings::get("AlarmSettingViewLanguage3")).left(), slider.right());
}

TEST_F(AlarmSettings, ThePickerGrowsInAndShrinksAwayInHalfASecond) {
  auto screen = openAlone({.startTime = 480, .endTime = 1200});
  DataPickerView* picker = screen->pickView();
  EXPECT_TRUE(picker->isHidden()) << "until a time is tapped";
  // The order matters, as each step starts from what the one before left. The fourth taps the
  // start time while the picker is still up for the end time, and it must animate again and stay
  // open.
  const struct {
    const char* what;
    std::function<void()> act;
    bool open;
  } steps[] = {
      {"start", [&] { screen->clickButton(SetAlarm1ViewController::kStartTag); }, true},
      {"confirm", [&] { picker->clickButton(DataPickerView::kConfirmTag); }, false},
      {"end", [&] { screen->clickButton(SetAlarm1ViewController::kEndTag); }, true},
      {"other time while open", [&] { screen->clickButton(SetAlarm1ViewController::kStartTag); },
       true},
      {"cancel", [&] { picker->clickButton(DataPickerView::kCancelTag); }, false},
  };
  for (const auto& step : steps) {
    // A new stepped clock for each step, gone at the end of it, so that the part after the loop
    // runs on the real clock.
    SteppedAnimationDriver clock;
    step.act();
    EXPECT_TRUE(screen->pickerAnimating()) << step.what;
    EXPECT_TRUE(picker->isHidden()) << step.what << ": its picture stands in while it moves";
    // From 1 to 501 the clock moves by exactly the 500 ms the animation may take.
    clock.advanceTo(1);
    clock.advanceTo(501);
    EXPECT_FALSE(screen->pickerAnimating()) << step.what << ": done in half a second";
    EXPECT_EQ(picker->isVisible(), step.open) << step.what;
  }
  // And it takes its time: half a second of the real clock, of which the animation timer may
  // have counted some before the start.
  QElapsedTimer real;
  real.start();
  screen->clickButton(SetAlarm1ViewController::kStartTag);
  ASSERT_TRUE(waitUntil([&] { return !screen->pickerAnimating(); }));
  // Half the nominal time is enough to tell a real animation from an instant change, with room for
  // what the timer had already counted.
  EXPECT_GE(real.elapsed(), 250);
  EXPECT_TRUE(picker->isVisible());
}

// The picker holds the keys while it is up: they go into it from the time that opened it,
// Tab stays in it, Enter on a wheel confirms and Escape cancels it alone, the screen and its
// unsaved change staying; then the keys are back on that time.
TEST_F(AlarmSettings, ThePickerHoldsTheKeysAndGivesThemBackToItsTime) {
  // Qt gives key focus only within an active window, so without this the focus checks below would
  // mean nothing.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const platform::testing::Keyboard keys(window_.get());
  auto screen = openAlone({.startTime = 480, .endTime = 1200});
  DataPickerView* picker = screen->pickView();
  ui::Button* start = screen->timeButton(SetAlarm1ViewController::kStartTag);
  const auto focus = [] { return QApplication::focusWidget(); };
  // Both conditions are needed: the picker is hidden while it moves, so being hidden alone does
  // not mean it has gone.
  const auto pickerUp = [&] { return !screen->pickerAnimating() && picker->isVisible(); };
  const auto pickerGone = [&] { return !screen->pickerAnimating() && picker->isHidden(); };
  ASSERT_TRUE(keys.tabTo(start));

  keys.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(pickerUp));
  ASSERT_TRUE(focus() && picker->isAncestorOf(focus())) << "the keys stayed behind the picker";
  // Several Tabs in a row, to give the focus the chance to wrap round or slip out behind the
  // picker.
  for (int i = 0; i < 8; ++i) {
    keys.press(Qt::Key_Tab);
    EXPECT_TRUE(focus() && picker->isAncestorOf(focus())) << "Tab " << i << " left the picker";
  }
  ASSERT_TRUE(keys.tabTo(picker->datePicker()->hourWheel()));
  // The wheel goes round: at 23 (the time it opens on may be now) Down comes to 0.
  const int next = (picker->datePicker()->hourWheel()->selectedRow() + 1) % 24;
  keys.press(Qt::Key_Down);
  ASSERT_TRUE(waitUntil([&] { return picker->datePicker()->hourWheel()->selectedRow() == next; }));
  // Read while the picker is still up, to compare with the button's title once Enter has confirmed
  // it.
  const QString chosen = picker->time().toString("HH:mm");
  keys.press(Qt::Key_Return);  // on the wheel
  ASSERT_TRUE(waitUntil(pickerGone)) << "Enter on the wheel left the picker up";
  EXPECT_EQ(start->title(), chosen);
  EXPECT_EQ(focus(), start);

  keys.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil(pickerUp));
  keys.press(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil(pickerGone));
  EXPECT_EQ(nav_->topViewController(), screen.get()) << "Escape left the screen";
  // The title still holds the time confirmed earlier, so Escape dropped only what the picker was
  // doing.
  EXPECT_EQ(start->title(), chosen) << "the unsaved change stays";
  EXPECT_EQ(focus(), start);
}

TEST_F(AlarmSettings, StoredTimesOutsideTheDayShowAndSaveAsMidnight) {
  const QString next = "(" + Strings::get("AlarmSettingViewLanguage14") + ")";
  // A time outside 0 to 1440 is saved as 0, while 1440 itself stays and shows as 24:00. The suffix
  // goes by the stored values before that correction, and appears when the end is not later than
  // the start: 1441 to 60 has it although it is saved as 0 to 60, and 480 to 1441 lacks it
  // although it is saved as 480 to 0. Equal times, such as 480 and 480, have it too.
  const struct {
    qint64 start, end;
    QString startTitle, endTitle;
    qint64 savedStart, savedEnd;
  } cases[] = {
      {480, 1200, "08:00", "20:00", 480, 1200},
      {1200, 480, "20:00", "08:00" + next, 1200, 480},
      {-90, 60, "00:00", "01:00", 0, 60},
      {1500, -1, "00:00", "00:00" + next, 0, 0},
      {0, 1440, "00:00", "24:00", 0, 1440},
      {1320, 360, "22:00", "06:00" + next, 1320, 360},
      {480, 480, "08:00", "08:00" + next, 480, 480},
      {0, 0, "00:00", "00:00" + next, 0, 0},
      {1440, 60, "24:00", "01:00" + next, 1440, 60},
      {1441, 60, "00:00", "01:00" + next, 0, 60},
      {480, 1441, "08:00", "00:00", 480, 0},
      {0, 5000, "00:00", "00:00", 0, 0},
  };
  for (const auto& c : cases) {
    auto screen = openAlone({.startTime = c.start, .endTime = c.end});
    EXPECT_EQ(screen->timeButton(SetAlarm1ViewController::kStartTag)->title(), c.startTitle);
    EXPECT_EQ(screen->timeButton(SetAlarm1ViewController::kEndTag)->title(), c.endTitle);
    EXPECT_EQ(screen->workingModel()->startTime, c.savedStart) << c.start;
    EXPECT_EQ(screen->workingModel()->endTime, c.savedEnd) << c.end;
    nav_->popViewController(false);
  }
}

TEST_F(AlarmSettings, TheHiddenPushSwitchEndsAtWhatTheCloudStores) {
  auto& cloud = settingsWorld().cloud();
  const char* route = "/v1/api/user/device/{device_id}";
  // Reads the simulated cloud's own record, not the screen's, so the two can be compared; a device
  // it does not list counts as off.
  auto stored = [&] {
    for (const auto& d : settingsWorld().cloudDevices().devices())
      if (d.uid == uid_) return d.push;
    return false;
  };
  // Each arrange is called with true to set its condition up and with false to take it away again;
  // taken tells whether the change should reach the cloud. The "not JSON" case answers with status
  // 200, so the status alone must not count as success.
  const struct {
    const char* what;
    std::function<void(bool)> arrange;
    bool taken;
  } cases[] = {
      {"success", [](bool) {}, true},
      {"invalid token", [](bool on) { settingsWorld().accounts().setRejectTokens(on); }, false},
      {"not JSON",
       [&](bool on) { cloud.setFailure("PUT", route, on ? 200 : 0, "<html>", "text/html"); },
       false},
      {"transport error", [&](bool on) { cloud.setDropped("PUT", route, on); }, false},
  };
  for (const auto& c : cases) {
    auto screen = openAlone({});
    EXPECT_TRUE(screen->pushRow()->isHidden());
    // Read anew for each case, because the success case leaves the stored flag flipped.
    const bool before = screen->pushSwitch()->isOn();
    EXPECT_EQ(before, stored());
    c.arrange(true);
    // The test sets the switch and then calls the handler itself, as the row is hidden and cannot
    // be tapped.
    screen->pushSwitch()->setOn(!before);
    screen->clickSwitchButton();
    const bool expected = c.taken ? !before : before;
    // Where the change is refused, the stored value already equals the expected one and this wait
    // ends at once. Draining the main queue and then waiting on the switch is what checks that it
    // goes back.
    EXPECT_TRUE(waitUntil([&] { return stored() == expected; })) << c.what;
    ASSERT_TRUE(platform::testing::drainMainQueue());
    EXPECT_TRUE(waitUntil([&] { return screen->pushSwitch()->isOn() == expected; })) << c.what;
    c.arrange(false);
    nav_->popViewController(false);
  }

  // Two flips in flight: the last one decides.
  auto screen = openAlone({});
  const bool before = screen->pushSwitch()->isOn();
  // Counted after the screen has opened, so that requests made while opening it are not taken for
  // the flips.
  const size_t sent = cloud.requests().size();
  screen->pushSwitch()->setOn(!before);
  screen->clickSwitchButton();
  screen->pushSwitch()->setOn(before);
  screen->clickSwitchButton();
  // Both requests must have arrived first: the flag equals its old value before either of them
  // does, so the check below would otherwise prove nothing.
  ASSERT_TRUE(waitUntil([&] { return cloud.requests().size() >= sent + 2; }));
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(waitUntil([&] { return stored() == before; }));
  EXPECT_EQ(screen->pushSwitch()->isOn(), before);
}

// Keeps each confirmed time with its text and tag, and counts the cancels, so that a test can
// compare the exact report.
struct Confirmed : DataPickerViewDelegate {
  std::vector<std::tuple<qint64, QString, int>> times;
  int cancels = 0;
  void clickCancelButtonWithTag(int) override { ++cancels; }
  void clickConfirmButtonWithTime(qint64 m, const QString& t, int tag) override {
    times.emplace_back(m, t, tag);
  }
};

TEST(DataPicker, ConfirmsTheWheelsTimeOfDayInAnyZone) {
  // On Berlin's spring-forward day 02:30 is no local time; the wheel still means 02:30.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  // Makes the C library read TZ again, as changing the variable alone need not change the zone in
  // use.
  tzset();
  DataPickerView picker;
  // Noon exists on this day, so the picker starts from a valid time; the clocks jump from 02:00 to
  // 03:00.
  picker.datePicker()->setDate(QDateTime(QDate(2026, 3, 29), QTime(12, 0)));
  auto delegate = std::make_shared<Confirmed>();
  picker.setDelegate(delegate);
  // The tag tells the delegate which time is meant, and must come back unchanged as the third
  // value.
  picker.setButtonTag(11);
  // The minutes are hour * 60 + minute, whatever the zone does that day: 08:05 is 8 * 60 + 5 =
  // 485.
  const struct {
    int hour, minute;
    qint64 minutes;
    QString text;
  } cases[] = {
      {0, 0, 0, "00:00"}, {23, 59, 1439, "23:59"}, {2, 30, 150, "02:30"}, {8, 5, 485, "08:05"}};
  for (const auto& c : cases) {
    picker.datePicker()->hourWheel()->selectRow(c.hour, false);
    picker.datePicker()->minuteWheel()->selectRow(c.minute, false);
    if (c.hour == 2) {
      // The picker's date cannot hold 02:30 here, which shows that the confirmed time has to come
      // from the wheels and not from date().
      EXPECT_NE(picker.datePicker()->date().toString("HH:mm"), "02:30") << "no such local time";
    }
    picker.clickButton(DataPickerView::kConfirmTag);
    // Stops the test before back() is called on an empty vector.
    ASSERT_FALSE(delegate->times.empty());
    EXPECT_EQ(delegate->times.back(), std::make_tuple(c.minutes, c.text, 11));
  }
  picker.clickButton(DataPickerView::kCancelTag);
  EXPECT_EQ(delegate->cancels, 1);
  // A null value means TZ was not set at all, which differs from set but empty. The zone belongs
  // to the whole process, so it is put back for the tests that follow.
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  tzset();
}

}  // namespace
}  // namespace settings

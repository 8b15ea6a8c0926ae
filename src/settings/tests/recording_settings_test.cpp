/*
 * Drives the recording screen against the simulated device and checks what it shows, how it
 * animates and what it sends. A test writes a mode and duration into the device's state, lets the
 * settings root read them, and works on the screen the reply opens. Saving goes the other way: the
 * bytes the device received are compared, then the tip and the row text left on the root. The
 * device state is shared by the process, so a changed save result has to be put back before the
 * next round.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>

#include "platform/strings.h"
#include "platform/testing/stepped_animation_driver.h"
#include "platform/ui/button.h"
#include "platform/ui/switch.h"
#include "settings/recording_settings_view_controller.h"
#include "settings/set_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;
using platform::testing::SteppedAnimationDriver;

// Holds the settings root between steps, because a save is judged by the root being on top again
// and by the row text in its model.
class RecordingSettings : public ScreenTest {
 protected:
  // The root of `uid`, its record read, and the recording screen the reply opened.
  RecordingSettingsViewController* openFor(const std::string& uid, int8_t mode, int16_t duration) {
    // The state is copied out, changed and written back, so that the fields a test does not name
    // keep their values. It has to be in place before the read below, whose reply carries it.
    auto& settings = settingsWorld().deviceSettings();
    auto state = settings.state(uid);
    state.mode = mode;
    state.duration = duration;
    settings.setState(uid, state);
    root_ = openRoot(deviceModelFor(uid));
    root_->getRecordInfoMethod();
    // The screen opens only when the reply arrives, so this waits for it. The callers check the
    // result for null, and the pointer is not to be used once the screen has been popped.
    return waitForTop<RecordingSettingsViewController>();
  }

  // Replaced on each openFor, so it refers to the root of the screen opened last.
  std::shared_ptr<SetViewController> root_;
};

TEST_F(RecordingSettings, ShowsTheReportedModeAndDuration) {
  const std::string uid = settingsWorld().options().lanDeviceUid;
  // Only mode 3 turns the switch on; modes 0 and 2 hide the durations and select index 0 whatever
  // the device reported, as {2, 60} shows. With recording on, 30 selects index 1 and 120 index 3,
  // while 45 matches no button and selects none. A reported 10 still counts as the first button.
  const struct {
    int8_t mode;
    int16_t duration;
    bool on;
    bool shown;
    std::optional<int> selected;
  } cases[] = {
      {3, 30, true, true, 1},   {3, 120, true, true, 3},  {3, 45, true, true, std::nullopt},
      {0, 30, false, false, 0}, {2, 60, false, false, 0}, {3, 10, true, true, 0},
  };
  for (const auto& c : cases) {
    auto* screen = openFor(uid, c.mode, c.duration);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->toggleSwitch()->isOn(), c.on) << int(c.mode) << " " << c.duration;
    EXPECT_EQ(screen->durationsShown(), c.shown) << int(c.mode) << " " << c.duration;
    EXPECT_EQ(screen->selectedIndex(), c.selected) << int(c.mode) << " " << c.duration;
    // Back to the list before the next case, since openFor pushes a fresh root.
    nav_->popToRootViewController(false);
  }
}

TEST_F(RecordingSettings, EachDurationsTextAndButtonLieInsideTheWindowOverItsColumn) {
  auto* screen = openFor(settingsWorld().options().lanDeviceUid, 3, 120);
  ASSERT_TRUE(screen);
  // Positions are measured in window coordinates, so the push has to be over: while the screen
  // still slides, its x is not 0 and the rectangles would seem to lie outside the window.
  ASSERT_TRUE(waitUntil([&] { return screen->mapTo(window_.get(), QPoint()).x() == 0; }))
      << "pushed in";
  const auto places = textPlaces(screen);
  const QStringList texts = RecordingSettingsViewController::selectDurationStrArr();
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    ASSERT_TRUE(places.count(texts[i]));
    const QRect text = places.at(texts[i]);
    ui::Button* radio = screen->radioButton(i);
    // The button's own geometry is relative to its parent, so it is mapped to the window, where
    // the text rectangle is measured too.
    const QRect button(radio->mapTo(window_.get(), QPoint()), radio->size());
    EXPECT_TRUE(window_->rect().contains(text)) << text.x() << "+" << text.width();
    EXPECT_TRUE(window_->rect().contains(button)) << button.x() << "+" << button.width();
    EXPECT_LE(radio->sizeHint().width(), radio->width()) << "the button's own mark fits it";
    // One pixel is allowed because QRect rounds its centre to whole pixels, so an odd and an even
    // width can differ by one.
    EXPECT_LE(std::abs(text.center().x() - button.center().x()), 1) << "over its button";
    EXPECT_LT(text.bottom(), button.top());
  }
}

TEST_F(RecordingSettings, TheDurationsFadeInAQuarterSecondAsTheSwitchTurns) {
  const std::string uid = settingsWorld().options().lanDeviceUid;
  auto* screen = openFor(uid, 3, 60);
  ASSERT_TRUE(screen);
  QWidget* group = screen->durationGroup();
  EXPECT_TRUE(group->isVisible());
  EXPECT_FALSE(screen->durationsFading()) << "nothing fades as the screen opens";
  for (bool on : {false, true}) {
    // Lives for one round only, so each fade starts on a new clock and the real-time part further
    // down runs on the ordinary one.
    SteppedAnimationDriver clock;
    screen->toggleSwitch()->setOn(on);
    // Setting the switch does not stand for the tap: the handler is called after it and takes up
    // the new position.
    screen->clickToggleSwitch();
    EXPECT_EQ(screen->durationsShown(), on) << "Save reads the new state at once";
    EXPECT_TRUE(screen->durationsFading()) << on;
    // The first step gets the animation going at 1 ms; the second lands 250 ms later, at 251,
    // where the fade must have ended.
    clock.advanceTo(1);
    clock.advanceTo(251);
    EXPECT_FALSE(screen->durationsFading()) << on << ": done in a quarter second";
    // The group's visibility is read only after the fade, whereas durationsShown already changed
    // at the click.
    EXPECT_EQ(group->isVisible(), on);
  }
  // And it takes its time: a quarter second of the real clock, of which the animation timer
  // may have counted some before the start.
  QElapsedTimer real;
  real.start();
  screen->toggleSwitch()->setOn(false);
  screen->clickToggleSwitch();
  ASSERT_TRUE(waitUntil([&] { return !screen->durationsFading(); }));
  // Half of the 250 ms is asked for, which leaves room for time counted before the start but still
  // catches a fade that ends at once.
  EXPECT_GE(real.elapsed(), 125);
  EXPECT_FALSE(group->isVisible());
  screen->toggleSwitch()->setOn(true);
  screen->clickToggleSwitch();
  ASSERT_TRUE(waitUntil([&] { return !screen->durationsFading(); }));
  // Duration 60 is index 2, and hiding and showing the group must not reset it.
  EXPECT_EQ(screen->selectedIndex(), 2) << "1min stays chosen";

  // Without a duration from the device the group goes at once and never comes back.
  nav_->popToRootViewController(false);
  screen = openFor(devsim::CloudDevices::kSecondDoorbell, 3, 30);  // answers the mode alone
  ASSERT_TRUE(screen);
  // Turning the switch back on is the telling half: the 30 passed to openFor is never reported by
  // this device, so there is still no duration to show.
  for (bool on : {false, true}) {
    screen->toggleSwitch()->setOn(on);
    screen->clickToggleSwitch();
    EXPECT_FALSE(screen->durationsFading());
    EXPECT_FALSE(screen->durationGroup()->isVisible());
  }
}

TEST_F(RecordingSettings, SaveSendsTheSettingAndAnUnknownDurationUnchanged) {
  const std::string uid = settingsWorld().options().lanDeviceUid;
  // 45 s is in no button: it goes back as reported, and the row shows the mode alone.
  auto* screen = openFor(uid, 3, 45);
  ASSERT_TRUE(screen);
  screen->clickSaveButton();
  // The mode comes first and the duration's low byte before its high one: 45 arrives as 45, 0 and,
  // further down, 120 as 120, 0.
  EXPECT_EQ(lastSent(uid, 136), (std::vector<uint8_t>{3, 0, 45, 0}));
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_.get(); }));
  EXPECT_EQ(root_->settingsModel().recSettings, Strings::get("SetgingViewLanguage31"));
  EXPECT_TRUE(waitUntil([&] { return topTip() == Strings::get("RecordSettingLanguage8"); }));
  // The tip is removed so that a later check cannot be met by this one.
  dismissTips();
  nav_->popToRootViewController(false);

  // A chosen duration, then recording off: the mode alone.
  screen = openFor(uid, 3, 30);
  // Index 3 is the two-minute button, so the 30 the device reported must give way to 120 both in
  // the message and in the row text.
  screen->clickRadioButton(3);
  screen->clickSaveButton();
  EXPECT_EQ(lastSent(uid, 136), (std::vector<uint8_t>{3, 0, 120, 0}));
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_.get(); }));
  EXPECT_EQ(root_->settingsModel().recSettings, Strings::get("SetgingViewLanguage31") + "(2min)");
  dismissTips();
  nav_->popToRootViewController(false);

  screen = openFor(uid, 3, 30);
  screen->toggleSwitch()->setOn(false);
  screen->clickToggleSwitch();
  screen->clickSaveButton();
  // Turning recording off uses command 108 with a single mode byte, in place of the four-byte 136,
  // although this device did report a duration.
  EXPECT_EQ(lastSent(uid, 108), (std::vector<uint8_t>{0}));
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_.get(); }));
  EXPECT_EQ(root_->settingsModel().recSettings, Strings::get("SetgingViewLanguage30"));
}

TEST_F(RecordingSettings, DeviceResultsDecideWhetherTheScreenCloses) {
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;  // answers the mode alone
  auto& settings = settingsWorld().deviceSettings();
  // MinusOne counts as success just like Applied. NotApplied and Empty share the failure tip, and
  // a device that stays silent gets a tip of its own; in those three cases the screen stays open
  // so that the user can try again.
  const struct {
    devsim::DeviceSettingsServer::Result result;
    const char* tip;
    bool closes;
  } cases[] = {
      {devsim::DeviceSettingsServer::Result::Applied, "RecordSettingLanguage8", true},
      {devsim::DeviceSettingsServer::Result::MinusOne, "RecordSettingLanguage8", true},
      {devsim::DeviceSettingsServer::Result::NotApplied, "RecordSettingLanguage6", false},
      {devsim::DeviceSettingsServer::Result::Empty, "RecordSettingLanguage6", false},
      {devsim::DeviceSettingsServer::Result::Silent, "RecordSettingLanguage9", false},
  };
  for (const auto& c : cases) {
    auto* screen = openFor(uid, 3, 30);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->durationsShown()) << "no duration reported";
    // Changed only once the screen is open, so the result under test bears on the save and not on
    // the read that opened it.
    auto state = settings.state(uid);
    state.result = c.result;
    settings.setState(uid, state);
    screen->clickSaveButton();
    EXPECT_EQ(lastSent(uid, 108), (std::vector<uint8_t>{3}));
    // Nothing will come from a silent device, so the wait that belongs to this screen is ended by
    // hand and the test need not sit through it.
    if (c.result == devsim::DeviceSettingsServer::Result::Silent) timeOuts_->fire(screen);
    EXPECT_TRUE(waitUntil([&] { return topTip() == Strings::get(c.tip); })) << c.tip;
    EXPECT_EQ(nav_->topViewController() == root_.get(), c.closes) << c.tip;
    dismissTips();
    nav_->popToRootViewController(false);
    // Restored for the next case and for other tests, which use the same simulated device.
    state.result = devsim::DeviceSettingsServer::Result::Applied;
    settings.setState(uid, state);
  }
}

}  // namespace
}  // namespace settings

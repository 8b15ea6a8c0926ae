/*
 * Drives the time zone screen from the settings root against the simulated cloud, relay and device
 * that settingsWorld() provides, and checks the request body, the tips, the navigation and the
 * shared record. The fixture gives the record known values before the screen opens, since the
 * screen edits a copy and writes back only after the cloud has accepted a save. Time-outs are
 * fired by hand through the fixture's timeOuts_, so no test waits out the real delay. Tests that
 * loop over cases rebuild the fixture themselves between passes.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "settings/time_zone_list.h"
#include "settings/time_zone_selected_view_controller.h"
#include "settings/time_zone_setting_view_controller.h"
#include "settings_world.h"
#include "ui_foundation/tips_alert_view.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;
using Result = devsim::DeviceSettingsServer::Result;

constexpr const char* kZoneRoute = "/v1/api/user/time/zone";

// The phone's zone for one test.
class PhoneZone {
 public:
  // A null QByteArray from qgetenv means TZ was not set at all, which the destructor tells apart
  // from an empty value.
  explicit PhoneZone(const char* zone) : old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    // The C library reads TZ again only when told to, so each change of the variable is followed
    // by tzset().
    tzset();
  }
  ~PhoneZone() {
    // An unset variable has to be unset again; writing back the null array would leave TZ present
    // but empty.
    if (old_.isNull())
      qunsetenv("TZ");
    else
      qputenv("TZ", old_);
    tzset();
  }

 private:
  QByteArray old_;
};

// The time zone screen opened from the settings of the second doorbell, its relay session up.
class TimeZoneSetting : public ScreenTest {
 protected:
  // Puts back the cloud failure, the token check and the device result that a test may have
  // changed, then lets the base fixture finish. Looping tests also call it between passes.
  void TearDown() override {
    settingsWorld().cloud().setFailure("PUT", kZoneRoute, 0);
    settingsWorld().accounts().setRejectTokens(false);
    setResult(Result::Applied);
    ScreenTest::TearDown();
  }

  // Opens the screen on a record fixed at 480 minutes (8 hours) and "CST". The city is emptied
  // because it would be shown in preference to the abbreviation. The record must be filled before
  // the row is tapped, as the screen copies it while loading.
  TimeZoneSettingViewController* open(bool synchro = false) {
    model_ = deviceModelFor(uid_);
    model_->synchro = synchro;
    model_->time_zone = 480;
    model_->timeZoneString = "CST";
    model_->city = QString();
    root_ = openRoot(model_);
    root_->didSelectRow(root_->setTableView(), {0, SetViewController::RowTimeZone});
    auto* screen = waitForTop<TimeZoneSettingViewController>();
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; callers
    // check the returned pointer themselves.
    EXPECT_TRUE(screen && waitUntil([&] { return screen->linkUp(); }));
    return screen;
  }
  void setResult(Result result) {
    auto& settings = settingsWorld().deviceSettings();
    // Reads the whole state and writes it back so that only the result changes and the zone the
    // device holds is kept.
    auto state = settings.state(uid_);
    state.result = result;
    settings.setState(uid_, state);
  }
  TZSettingSwitchTableviewCell* switchRow(TimeZoneSettingViewController* screen) {
    return dynamic_cast<TZSettingSwitchTableviewCell*>(screen->tableView()->cellForRow({0, 0}));
  }
  TZSettingLabelTableviewCell* zoneRow(TimeZoneSettingViewController* screen) {
    return dynamic_cast<TZSettingLabelTableviewCell*>(screen->tableView()->cellForRow({0, 1}));
  }
  void flip(TimeZoneSettingViewController* screen, bool on) {
    // The switch is set first because the handler reads isOn() from the button it is given. The
    // cell is looked up again for each use, as the handler reloads the table.
    switchRow(screen)->switchButton()->setOn(on);
    screen->clickSwitchButtonWithButton(switchRow(screen)->switchButton());
  }
  // The body of the next zone PUT after `before` requests.
  std::optional<std::string> zonePut(size_t before) {
    // Stays empty if the wait runs out, so comparing the result with an expected body fails
    // instead of crashing.
    std::optional<std::string> body;
    waitUntil([&] {
      const auto seen = settingsWorld().cloud().requests();
      // Starting at `before` skips the PUTs of earlier steps; requests to other routes in between
      // are passed over.
      for (size_t i = before; i < seen.size(); ++i)
        if (seen[i].method == "PUT" && seen[i].path == kZoneRoute) body = seen[i].body;
      return body.has_value();
    });
    return body;
  }
  size_t requestCount() const { return settingsWorld().cloud().requests().size(); }
  // The text of the tip showing over the window, if any.
  std::optional<QString> shownTip() const {
    for (QWidget* w : window_->overlays())
      if (auto* tip = qobject_cast<TipsAlertView*>(w); tip && tip->isShow())
        return tip->tipsLabel()->text();
    return std::nullopt;
  }
  bool backAtRoot() {
    return waitUntil([&] { return nav_->topViewController() == root_.get(); });
  }
  // Spells out what QJsonDocument writes in its indented form: keys in alphabetical order, four
  // spaces of indent and a final newline. The switch is sent as 1 or 0, not as true or false.
  std::string body(bool synchro, qint64 minutes) const {
    return "{\n    \"synchro\": " + std::to_string(synchro ? 1 : 0) +
           ",\n    \"time_zone\": " + std::to_string(minutes) + ",\n    \"uid\": \"" + uid_ +
           "\"\n}\n";
  }

  std::string uid_ = devsim::CloudDevices::kSecondDoorbell;
  devices::DeviceModelPtr model_;
  std::shared_ptr<SetViewController> root_;
};

TEST_F(TimeZoneSetting, FollowingThePhoneSendsItsOffsetAndTheReplyCloses) {
  // Kathmandu is 5 h 45 min ahead of UTC all year, 5 * 60 + 45 = 345, so an offset rounded to
  // whole hours would be noticed.
  PhoneZone phone("Asia/Kathmandu");
  auto* screen = open();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->loaclTimeZone(), 345);
  EXPECT_EQ(zoneRow(screen)->contentLabel()->text(), "CST");
  flip(screen, true);
  EXPECT_EQ(zoneRow(screen)->contentLabel()->text(), screen->localTimeZoneString());
  EXPECT_FALSE(zoneRow(screen)->nextView()->isVisible());
  screen->didSelectRow(screen->tableView(), {0, 1});
  EXPECT_EQ(nav_->topViewController(), screen) << "a followed zone opens no list";

  // Counted before the tap, so that only the PUT this save causes can match.
  const size_t before = requestCount();
  screen->clickRightButton();
  EXPECT_FALSE(screen->saveButton()->isEnabled());
  EXPECT_EQ(zonePut(before), body(true, 345));
  // The tip comes before the return to the root: the screen pops itself as the tip's completion.
  ASSERT_TRUE(waitUntil([&] { return shownTip() == Strings::get("HistoryViewLanguage42"); }));
  ASSERT_TRUE(backAtRoot());
  // Turning the switch on changes only the synchro flag of the screen's copy, so the commit writes
  // the old 480 back.
  EXPECT_EQ(model_->time_zone, 480) << "the fixed zone is kept";
  EXPECT_TRUE(model_->synchro);
  EXPECT_EQ(root_->settingsModel().timezone, screen->localTimeZoneString());
  for (const auto& d : settingsWorld().cloudDevices().devices())
    if (d.uid == uid_) {
      EXPECT_TRUE(d.synchro && d.timeZone == 345);
    }
  EXPECT_EQ(settingsWorld().relay().received(uid_).back().cmd, 132);
  // The relay command is sent with an empty payload, so the 345 minutes did not travel with it.
  const auto kept = settingsWorld().deviceSettings().state(uid_).zone;
  EXPECT_TRUE(kept.synchro && kept.minutes == 345) << "the device took the zone the cloud holds";
}

TEST_F(TimeZoneSetting, AZonePickedFromTheListIsSentAsItsOffset) {
  // Opened as following and then switched off, because the zone row opens the list only while the
  // phone is not followed.
  auto* screen = open(true);
  ASSERT_TRUE(screen);
  flip(screen, false);
  screen->didSelectRow(screen->tableView(), {0, 1});
  auto* list = waitForTop<TimeZoneSelectedViewController>();
  ASSERT_TRUE(list);
  list->searchBarTextDidChange("st johns");
  ASSERT_TRUE(waitUntil([&] { return list->shownList().size() == 1; }));
  list->didSelectRow(list->searchTableView(), {0, 0});
  // Pushing the list made the screen drop its link, and coming back starts a new connection.
  // Saving before it is up could fail to reach the device.
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen && screen->linkUp(); }));
  EXPECT_EQ(zoneRow(screen)->contentLabel()->text(), "St Johns (America)");

  const qint64 minutes = TimeZoneList::offsetMinutesNow("America/St_Johns");
  // Standard time there is 3 h 30 min behind UTC, -(3 * 60 + 30) = -210. In summer the offset
  // differs, so the fixed number is checked only outside daylight time.
  if (!QTimeZone("America/St_Johns").isDaylightTime(QDateTime::currentDateTimeUtc())) {
    EXPECT_EQ(minutes, -210);
  }
  const size_t before = requestCount();
  screen->clickRightButton();
  EXPECT_EQ(zonePut(before), body(false, minutes));
  ASSERT_TRUE(backAtRoot());
  EXPECT_EQ(model_->time_zone, minutes);
  EXPECT_EQ(root_->settingsModel().timezone, "St Johns (America)");
  const auto kept = settingsWorld().deviceSettings().state(uid_).zone;
  EXPECT_FALSE(kept.synchro);
  EXPECT_EQ(kept.minutes, minutes) << "the device took the zone the cloud holds";
}

TEST_F(TimeZoneSetting, WithoutTheDevicesReplyTheScreenClosesAfterFiveSeconds) {
  setResult(Result::Silent);
  // The second pass keeps a foreign tip up, which stops the screen's own tip from showing; the
  // screen has to close all the same.
  for (bool otherTipUp : {false, true}) {
    auto* screen = open();
    ASSERT_TRUE(screen);
    screen->clickRightButton();
    ASSERT_TRUE(waitUntil([&] { return screen->waitingForDevice(); }));
    ASSERT_TRUE(timeOuts_->pending(screen));
    EXPECT_EQ(timeOuts_->ms(screen), 5000);
    TipsAlertView other;
    if (otherTipUp) {
      other.showTipsWithContent("another tip");
      other.hideTimer()->invalidate();  // stays up for the whole test
    }
    timeOuts_->fire(screen);
    // With the other tip up the screen's own text never shows, so only the first pass looks for
    // it.
    if (!otherTipUp) {
      EXPECT_TRUE(waitUntil([&] { return shownTip() == Strings::get("SetgingViewLanguage36"); }));
    }
    EXPECT_TRUE(backAtRoot()) << "other tip up " << otherTipUp;
    // The record is committed as soon as the cloud accepts, before the device is asked, and a
    // time-out does not touch it.
    EXPECT_EQ(model_->time_zone, 480) << "what the cloud took is not undone";
    if (otherTipUp) other.hide();
    // A tip left over from this pass could be mistaken for one of the next.
    ASSERT_TRUE(waitUntil([&] { return !shownTip(); }));
    nav_->popViewController(false);
  }
}

TEST_F(TimeZoneSetting, TheReplyClosesTheScreenAlsoUnderAnotherTip) {
  auto* screen = open();
  ASSERT_TRUE(screen);
  TipsAlertView other;
  other.showTipsWithContent("another tip");
  other.hideTimer()->invalidate();
  screen->clickRightButton();
  // The completion normally waits for the tip to hide; with this tip held up it has to run at
  // once.
  EXPECT_TRUE(backAtRoot());
  other.hide();
  EXPECT_TRUE(waitUntil([&] { return !other.isShow(); }));
}

TEST_F(TimeZoneSetting, BackWhileWaitingShowsNoTipAnywhere) {
  setResult(Result::Silent);
  auto* screen = open();
  ASSERT_TRUE(screen);
  screen->clickRightButton();
  ASSERT_TRUE(waitUntil([&] { return screen->waitingForDevice(); }));
  // Leaving ends the wait in viewWillDisappear, which cancels the time-out, so neither the timer
  // nor a late reply can raise a tip.
  nav_->popViewController(false);
  EXPECT_FALSE(timeOuts_->pending(screen));
  EXPECT_FALSE(screen->waitingForDevice());
  // Lets closures already queued for main run first; otherwise a tip still on its way would be
  // missed.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(shownTip(), std::nullopt);
  EXPECT_EQ(topTip(), std::nullopt);
}

// Back without Save: the device's record and its settings row keep what the cloud holds.
TEST_F(TimeZoneSetting, BackWithoutSaveLeavesTheRecordAndTheSettingsRowAsTheyWere) {
  // Singapore's abbreviation is not "CST", so the row text shows whether the phone or the fixed
  // zone is in use.
  PhoneZone phone("Asia/Singapore");
  const struct {
    const char* what;
    bool following;  // the switch as the screen opens
    bool pickZone;   // a zone picked from the list before Back
  } cases[] = {
      {"switch on", false, false}, {"switch off", true, false}, {"zone picked", true, true}};
  // Each pass flips the switch away from its opening state. The "zone picked" case opens as
  // following, so the flip turns that off and lets the zone row open the list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* screen = open(c.following);
    ASSERT_TRUE(screen);
    const QString rowBefore = root_->settingsModel().timezone;
    auto keep = nav_->topViewController()->shared_from_this();  // outlives the pop
    flip(screen, !c.following);
    if (c.pickZone) {
      screen->didSelectRow(screen->tableView(), {0, 1});
      auto* list = waitForTop<TimeZoneSelectedViewController>();
      ASSERT_TRUE(list);
      list->searchBarTextDidChange("marquesas");
      ASSERT_TRUE(waitUntil([&] { return list->shownList().size() == 1; }));
      list->didSelectRow(list->searchTableView(), {0, 0});
      ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen; }));
      EXPECT_EQ(zoneRow(screen)->contentLabel()->text(), "Marquesas (Pacific)");
    }
    nav_->popViewController(false);
    // All edits went to the screen's copy, and without a stored save nothing carries them into the
    // record.
    EXPECT_EQ(model_->synchro, c.following);
    EXPECT_EQ(model_->time_zone, 480);
    EXPECT_EQ(model_->city, QString());
    EXPECT_EQ(model_->timeZoneString, "CST");
    EXPECT_EQ(root_->settingsModel().timezone, rowBefore);
    // GoogleTest sets the fixture up only once per test, so each pass renews it by hand to start
    // from a fresh world.
    TearDown();
    SetUp();
  }
}

TEST_F(TimeZoneSetting, CloudRefusalsKeepTheScreenAndItsEdits) {
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::optional<const char*> tip;
  } cases[] = {
      {"invalid token", [] { settingsWorld().accounts().setRejectTokens(true); },
       "HistoryViewLanguage43"},
      {"array", [] { settingsWorld().cloud().setFailure("PUT", kZoneRoute, 200, "[]"); },
       "HistoryViewLanguage43"},
      {"unparsable",
       [] { settingsWorld().cloud().setFailure("PUT", kZoneRoute, 200, "<html>", "text/html"); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto* screen = open();
    ASSERT_TRUE(screen);
    // Arranged after the screen has opened, so that opening it is not affected by the refusal.
    c.arrange();
    flip(screen, true);
    screen->clickRightButton();
    // The tap disables the button at once, so finding it enabled again means the reply has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return screen->saveButton()->isEnabled(); })) << c.what;
    EXPECT_FALSE(screen->indicatorView()->isAnimating());
    if (c.tip) {
      EXPECT_TRUE(waitUntil([&] { return shownTip() == Strings::get(*c.tip); })) << c.what;
    } else {
      // A body that is not JSON at all ends the save without a tip, unlike the "[]" case, which is
      // JSON but no success.
      EXPECT_EQ(shownTip(), std::nullopt) << c.what;
    }
    EXPECT_EQ(nav_->topViewController(), screen);
    EXPECT_FALSE(screen->waitingForDevice());
    nav_->popViewController(false);
    EXPECT_FALSE(model_->synchro) << c.what << ": the edit is undone on leaving";
    TearDown();
    SetUp();
  }
}

TEST_F(TimeZoneSetting, WithoutASessionSaveSendsNothing) {
  auto* screen = open();
  ASSERT_TRUE(screen);
  // Without a token the tap returns before it disables the button or starts the indicator, which
  // is what the two checks below look at.
  account::UserLoginModel::shareManager().setToken({});
  screen->clickRightButton();
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  EXPECT_FALSE(screen->indicatorView()->isAnimating());
}

}  // namespace
}  // namespace settings

/*
 * Exercises the settings root of a device against the simulated cloud, relay and device: its rows,
 * the values they read, the screens they open, and deleting or leaving the device. A test opens
 * the root through the fixture, taps rows by calling the table's handler, and then looks at the
 * model, the row texts, the tips and what the relay or cloud received. Time-outs are fired by
 * hand. Reads the screen makes by itself stay quiet when they fail, while those the user taps for
 * end in a tip. Device states, stored defaults and cloud records outlive a test, so tests that
 * change them mostly put them back.
 */
#include "settings/set_view_controller.h"

#include <gtest/gtest.h>

#include "devices/view_controller.h"
#include "link/connect_sever_manager.h"
#include "lock_keys/keys_manager_controller.h"
#include "onboarding/first_config_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/switch.h"
#include "platform/user_defaults.h"
#include "settings/device_name_view_controller.h"
#include "settings/recording_settings_view_controller.h"
#include "settings/settings_entry.h"
#include "settings/time_zone_setting_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;

// The settings of one device, whose delete or leave the test hears of.
class SettingsRoot : public ScreenTest {
 protected:
  // `answers`: the device answers the reads of the values the rows show, as the world's own
  // devices do; one the test adds does not.
  std::shared_ptr<SetViewController> open(const devices::DeviceModelPtr& model,
                                          bool answers = true) {
    // The screen is given the fixture's time-outs, which lets a test see whether a wait is
    // pending, how long it would be, and end it at will.
    auto screen = std::make_shared<SetViewController>(nullptr, timeOuts_);
    screen->setDeviceModel(model);
    // Collects the ids of devices that were really removed; a refused or cancelled removal must
    // leave it as it was.
    screen->setDelegate([this](const QString& uid) { deleted_.push_back(uid); });
    EXPECT_TRUE(pushSettled(*nav_, screen, model->uuid));
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded() && screen->cellAt(0); }));
    // Skipped for a device that exists only as a cloud record: nothing would answer its reads, so
    // waiting for the values would be in vain.
    if (answers) {
      EXPECT_TRUE(rowValuesSettled(*screen, model->uuid));
    }
    return screen;
  }
  // Goes straight to the table's handler in section 0, so no mouse position or row height is
  // involved.
  void tap(SetViewController& screen, int row) {
    screen.didSelectRow(screen.setTableView(), {0, row});
  }
  // A missing row, or one of another cell type, gives a text that no expectation uses, so the
  // comparison fails readably instead of following a null pointer.
  static QString rowText(const SetViewController& screen, int row) {
    auto* cell = dynamic_cast<SetTableViewCell*>(screen.cellAt(row));
    return cell ? cell->content() : QString("<no row>");
  }
  // Counts over everything the relay has received so far, earlier tests included, so callers
  // compare with a count taken beforehand.
  int readsOf(const std::string& uid, int cmd) {
    int n = 0;
    for (const auto& m : settingsWorld().relay().received(uid)) n += m.cmd == cmd;
    return n;
  }

  // In the order of removal, one entry for each.
  std::vector<QString> deleted_;
};

TEST_F(SettingsRoot, OwnAndSharedDevicesShowTheirRows) {
  // The rows as the table lays them out once the cloud's lock answer is in: the key row is an
  // own lock's alone.
  const std::string ownLock = "PLLOCK00000000000001";
  const struct {
    std::string uid;
    bool shared;
    std::vector<int> shown;
  } cases[] = {
      {devsim::CloudDevices::kSecondDoorbell, false, {0, 2, 4, 5, 6, 7, 8, 10}},
      {devsim::CloudDevices::kSecondDoorbell, true, {0, 7}},
      {ownLock, false, {0, 2, 4, 5, 6, 7, 8, 9, 10}},
      {devsim::CloudDevices::kSharedLock, true, {0, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid + (c.shared ? " shared" : " own"));
    // With no stored lock answer the screen has to ask the cloud, which is the path the expected
    // rows are about.
    platform::UserDefaults::standard().remove(
        devices::DeviceListRequests::lockStateKey(QString::fromStdString(c.uid)));
    auto screen = open(deviceModelFor(c.uid, c.shared));
    // Hidden rows stay in the table with another height, so the ones in view are found by their 44
    // pixels. That keeps the row numbers the same for every kind of device.
    std::vector<int> shown;
    for (int row = 0; row < SetViewController::RowCount; ++row)
      if (screen->setTableView()->rectForRow({0, row}).height() == 44) shown.push_back(row);
    EXPECT_EQ(shown, c.shown);
    nav_->popViewController(false);
  }
}

TEST_F(SettingsRoot, RecordReadSetsTheRowText) {
  auto& settings = settingsWorld().deviceSettings();
  const std::string uid = settingsWorld().options().lanDeviceUid;
  // After a read, mode 2 carries the duration in brackets and mode 3 does not. A reported 10 shows
  // as 15s, and 45, which has no text of its own, leaves the mode alone.
  const struct {
    std::string uid;
    int8_t mode;
    int16_t duration;
    QString text;
  } cases[] = {
      {uid, 2, 30, Strings::get("SetgingViewLanguage30") + "(30s)"},
      {uid, 3, 30, Strings::get("SetgingViewLanguage31")},
      {uid, 2, 10, Strings::get("SetgingViewLanguage30") + "(15s)"},
      {uid, 2, 45, Strings::get("SetgingViewLanguage30")},
      // This doorbell answers with the mode byte alone.
      {devsim::CloudDevices::kSecondDoorbell, 3, 30, Strings::get("SetgingViewLanguage31")},
  };
  for (const auto& c : cases) {
    auto state = settings.state(c.uid);
    state.mode = c.mode;
    state.duration = c.duration;
    settings.setState(c.uid, state);
    auto screen = open(deviceModelFor(c.uid));
    // Opening the screen has already read the record once, so the text is emptied; when it fills
    // again, the tapped read must have done it.
    screen->settingsModel().recSettings.clear();
    tap(*screen, SetViewController::RowRecord);
    // Checked right after the tap, before the event loop can deliver the reply that would end the
    // wait.
    EXPECT_TRUE(timeOuts_->pending(screen.get()));
    EXPECT_EQ(timeOuts_->ms(screen.get()), 10000);
    ASSERT_TRUE(waitUntil([&] { return !screen->settingsModel().recSettings.isEmpty(); }));
    EXPECT_EQ(screen->settingsModel().recSettings, c.text) << c.duration;
    EXPECT_FALSE(timeOuts_->pending(screen.get())) << "the reply ends the wait";
    // The reply to a tapped read can put the recording screen on top, so everything above the list
    // is popped and not just one screen.
    nav_->popToRootViewController(false);
  }
}

// Tells the reads the screen makes by itself from the tapped ones: both fill the row, but only a
// tapped one opens a screen.
TEST_F(SettingsRoot, TheDevicesValuesShowOnTheFirstOpenAndOpenNothing) {
  const std::string uid = settingsWorld().options().lanDeviceUid;
  // Drops the values stored for this device, so the texts can only come from its answers and from
  // the model.
  platform::UserDefaults::standard().remove(QString::fromStdString(uid));
  auto& settings = settingsWorld().deviceSettings();
  // Kept whole, to be written back at the end.
  const auto original = settings.state(uid);
  auto state = original;
  state.mode = 2;
  state.duration = 60;
  settings.setState(uid, state);
  auto model = deviceModelFor(uid);
  model->timeZoneString = "GMT-5";
  // Command 106 is the record read; the counts below are taken against this number.
  const int recordReads = readsOf(uid, 106);
  auto screen = open(model);
  EXPECT_EQ(rowText(*screen, SetViewController::RowRecord),
            Strings::get("SetgingViewLanguage30") + "(1min)");
  EXPECT_EQ(rowText(*screen, SetViewController::RowFirmware),
            QString::fromStdString(state.version));
  EXPECT_EQ(rowText(*screen, SetViewController::RowTimeZone), "GMT-5");
  // Anything the replies have queued gets to run first, otherwise the checks that nothing happened
  // would merely be early.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(nav_->topViewController(), screen.get()) << "the values open no screen";
  EXPECT_FALSE(topTip());
  // The screen's own reads have a time-out separate from the one for taps, and it must not be left
  // running once they are answered.
  EXPECT_FALSE(timeOuts_->pending(screen->valueReadsTimeOut()));
  EXPECT_EQ(readsOf(uid, 106), recordReads + 1);

  // Back from another screen the values are known: nothing is asked again.
  tap(*screen, SetViewController::RowName);
  ASSERT_TRUE(waitForTop<DeviceNameViewController>());
  nav_->popViewController(false);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  // Still one more than before the screen opened: coming back finds the record marked Done and
  // sends nothing.
  EXPECT_EQ(readsOf(uid, 106), recordReads + 1);
  EXPECT_EQ(screen->recordRead(), SetViewController::ValueRead::Done);

  // A tapped read still opens its screen.
  tap(*screen, SetViewController::RowRecord);
  ASSERT_TRUE(waitForTop<RecordingSettingsViewController>());
  nav_->popViewController(false);
  settings.setState(uid, original);
}

// Covers the two ways a value can fail to arrive. In both, the rows change from loading to
// unavailable and no tip appears.
TEST_F(SettingsRoot, ValuesStillLoadingSaySoAndFailQuietly) {
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  auto& settings = settingsWorld().deviceSettings();
  auto state = settings.state(uid);
  state.silentReads = true;
  settings.setState(uid, state);
  // Each entry ends the wait in its own way; the expectations before and after it are shared.
  const struct {
    const char* how;
    std::function<void(SetViewController&)> end;
  } ends[] = {
      {"no answer in time",
       [&](SetViewController& s) {
         // A failed assertion leaves only this function and not the test, which then goes on to
         // its own checks.
         ASSERT_TRUE(timeOuts_->pending(s.valueReadsTimeOut()));
         EXPECT_EQ(timeOuts_->ms(s.valueReadsTimeOut()), 10000);
         timeOuts_->fire(s.valueReadsTimeOut());
       }},
      {"the connection lost",
       [](SetViewController& s) { s.hadDisconnectToSeverWithErrorType(-3); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    // Done in each round, because a stored text would be shown in place of the loading text.
    platform::UserDefaults::standard().remove(QString::fromStdString(uid));
    auto screen = open(deviceModelFor(uid));
    for (int row : {SetViewController::RowRecord, SetViewController::RowFirmware})
      EXPECT_EQ(rowText(*screen, row), Strings::get("SettingsValueLoading")) << row;
    end.end(*screen);
    for (int row : {SetViewController::RowRecord, SetViewController::RowFirmware})
      EXPECT_EQ(rowText(*screen, row), Strings::get("SettingsValueUnavailable")) << row;
    ASSERT_TRUE(platform::testing::drainMainQueue());
    EXPECT_FALSE(topTip()) << "the user asked for nothing";
    nav_->popViewController(false);
  }
  // A stored text stands while the device's answer is still to come.
  platform::UserDefaults::standard().setDictionary(QString::fromStdString(uid),
                                                   {{"firmwareVersion", "V1.8"}});
  auto screen = open(deviceModelFor(uid));
  EXPECT_EQ(rowText(*screen, SetViewController::RowFirmware), "V1.8");
  // Nothing was stored for the record, so this row still says it is loading while the firmware row
  // beside it shows the old version.
  EXPECT_EQ(rowText(*screen, SetViewController::RowRecord), Strings::get("SettingsValueLoading"));
  nav_->popViewController(false);
  // Comes after the pop, since the screen saves its values as it leaves and would write the entry
  // again.
  platform::UserDefaults::standard().remove(QString::fromStdString(uid));
  state.silentReads = false;
  settings.setState(uid, state);
}

// The order of the sources: a device that follows the phone shows the phone's zone even when it
// has a city, then comes the city, then the abbreviation, and the stored text only when the record
// has none of them.
TEST_F(SettingsRoot, TheZoneRowStartsFromTheDevicesRecord) {
  const QString uid = QString::fromStdString(devsim::CloudDevices::kSecondDoorbell);
  const struct {
    bool synchro;
    QString city;
    QString abbreviation;
    QString shown;
  } cases[] = {
      {false, "", "GMT-5", "GMT-5"},
      {false, "Kolkata", "GMT+5:30", "Kolkata"},
      {true, "Kolkata", "GMT+5:30", TimeZoneSettingViewController::localAbbreviation()},
      {false, "", "", "stored zone"},
  };
  for (const auto& c : cases) {
    // Stored for all the cases, so the first three also show that the record wins over an older
    // text.
    platform::UserDefaults::standard().setDictionary(uid, {{"timezone", "stored zone"}});
    auto model = deviceModelFor(uid.toStdString());
    model->synchro = c.synchro;
    model->city = c.city;
    model->timeZoneString = c.abbreviation;
    // Never pushed: setting the model is enough to fill in the zone, so no session or reply has a
    // part in this.
    SetViewController screen(nullptr, timeOuts_);
    screen.setDeviceModel(model);
    EXPECT_EQ(screen.settingsModel().timezone, c.shown) << c.abbreviation.toStdString();
  }
  platform::UserDefaults::standard().remove(uid);
}

// A reply that is too short must be refused as a whole: no screen opens, no version is taken from
// it, and the user who tapped is told.
TEST_F(SettingsRoot, ShortReadRepliesOpenNothingAndTip) {
  auto& settings = settingsWorld().deviceSettings();
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  for (int row : {SetViewController::RowAlarm, SetViewController::RowFirmware}) {
    auto state = settings.state(uid);
    state.shortReplies = 12;
    settings.setState(uid, state);
    auto screen = open(deviceModelFor(uid));
    // Emptied so that a version left from an earlier save cannot be mistaken for one read from the
    // short reply.
    screen->settingsModel().firmwareVersion.clear();
    tap(*screen, row);
    EXPECT_TRUE(waitForTip("SetgingViewLanguage22")) << row;
    EXPECT_TRUE(screen->settingsModel().firmwareVersion.isEmpty());
    EXPECT_EQ(nav_->topViewController(), screen.get());
    dismissTips();
    nav_->popViewController(false);
    // Normal replies are restored within the loop, so the next row starts from a device in its
    // usual state.
    state.shortReplies = 0;
    settings.setState(uid, state);
  }
}

TEST_F(SettingsRoot, FirmwareReadStoresTheInstalledVersion) {
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  platform::UserDefaults::standard().remove(QString::fromStdString(uid));
  auto screen = open(deviceModelFor(uid));
  tap(*screen, SetViewController::RowFirmware);
  ASSERT_TRUE(waitUntil([&] { return !screen->settingsModel().firmwareVersion.isEmpty(); }));
  EXPECT_EQ(screen->settingsModel().firmwareVersion,
            QString::fromStdString(settingsWorld().deviceSettings().state(uid).version));
  nav_->popViewController(false);
  // Looked up only after the pop, because the version is written to the defaults when the screen
  // leaves. They are kept in one dictionary per device, under its id.
  EXPECT_EQ(platform::UserDefaults::standard()
                .dictionary(QString::fromStdString(uid))
                .value("firmwareVersion")
                .toString(),
            QString::fromStdString(settingsWorld().deviceSettings().state(uid).version))
      << "saved as the screen leaves";
}

// The time-out ends the waiting and shows a tip but does not close the door on the reply: one that
// comes afterwards still sets the version.
TEST_F(SettingsRoot, TimeOutTipsAndALateReplyStillCounts) {
  auto& settings = settingsWorld().deviceSettings();
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  auto state = settings.state(uid);
  state.silentReads = true;
  settings.setState(uid, state);
  // Command 110 is the firmware read. The count separates the read the screen makes by itself from
  // the one the tap sends.
  const int reads = readsOf(uid, 110);
  auto screen = open(deviceModelFor(uid));
  screen->settingsModel().firmwareVersion.clear();
  // The rows' own read goes out on the first session; the tap's on a second one, which the late
  // reply must reach.
  ASSERT_TRUE(waitUntil([&] { return readsOf(uid, 110) == reads + 1; }));
  tap(*screen, SetViewController::RowFirmware);
  // Waits until the device has heard the second read, so the reply sent below goes out after the
  // tap's session has been set up.
  ASSERT_TRUE(waitUntil([&] { return readsOf(uid, 110) == reads + 2; }));
  timeOuts_->fire(screen.get());
  EXPECT_TRUE(waitForTip("SetgingViewLanguage26"));
  // Plays the device's answer by hand, as 111 is the reply to 110. The content does not matter
  // here, only that the reply is long enough to be taken as a version.
  ASSERT_TRUE(settingsWorld().relay().sendMessage(uid, 111, std::vector<uint8_t>(64, 'v')));
  EXPECT_TRUE(waitUntil([&] { return !screen->settingsModel().firmwareVersion.isEmpty(); }));
  state.silentReads = false;
  settings.setState(uid, state);
}

// Once the user has left, neither the pending time-out nor the open session may go on, or a tip
// could appear over the device list.
TEST_F(SettingsRoot, LeavingWhileAReadWaitsEndsTheWaitAndTheSession) {
  auto& settings = settingsWorld().deviceSettings();
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  auto state = settings.state(uid);
  state.silentReads = true;
  settings.setState(uid, state);
  auto screen = open(deviceModelFor(uid));
  tap(*screen, SetViewController::RowAlarm);
  auto link = devlink::ConnectSeverManager::shareManager();
  // The session has to be up before the pop, otherwise the check that leaving closes it would
  // prove nothing.
  ASSERT_TRUE(waitUntil([&] { return link->isconnected(); }));
  nav_->popViewController(false);
  EXPECT_TRUE(waitUntil([&] { return !timeOuts_->pending(screen.get()); }))
      << "no tip over the list";
  EXPECT_TRUE(waitUntil([&] { return !link->isconnected(); })) << "the session is closed";
  EXPECT_FALSE(topTip());
  state.silentReads = false;
  settings.setState(uid, state);
}

TEST_F(SettingsRoot, DisconnectionsTipByCode) {
  // Code -4 is the one case without a tip. Codes 23 and 27 share a text, and 5, which has none of
  // its own, gets the same general tip as -1.
  const struct {
    int code;
    const char* key;
  } cases[] = {
      {-6, "SetgingViewLanguage25"}, {-5, "SetgingViewLanguage21"}, {-4, nullptr},
      {-3, "SetgingViewLanguage24"}, {-2, "SetgingViewLanguage23"}, {-1, "SetgingViewLanguage22"},
      {23, "SetgingViewLanguage27"}, {27, "SetgingViewLanguage27"}, {5, "SetgingViewLanguage22"},
  };
  auto screen = open(deviceModelFor(devsim::CloudDevices::kSecondDoorbell));
  for (const auto& c : cases) {
    screen->hadDisconnectToSeverWithErrorType(c.code);
    if (c.key) {
      EXPECT_TRUE(waitForTip(c.key)) << c.code;
    } else {
      // The absence of a tip is checked only after the queued work has run, since a tip might
      // still be on its way.
      ASSERT_TRUE(platform::testing::drainMainQueue());
      EXPECT_FALSE(topTip()) << c.code;
    }
    // Neighbouring cases can expect the same text, as 23 and 27 do, so a tip left standing would
    // satisfy the next one by itself.
    dismissTips();
  }
}

TEST_F(SettingsRoot, DeletingWithoutASessionTipsAndLocksNothing) {
  auto screen = open(deviceModelFor(devsim::CloudDevices::kSecondDoorbell));
  // Taken away after the screen has opened, so that only the delete request lacks a session.
  account::UserLoginModel::shareManager().setToken({});
  screen->confirmDelete();
  EXPECT_TRUE(waitForTip("SetgingViewLanguage20"));
  // An overlay that stayed would cover the window and keep the user from doing anything else.
  EXPECT_TRUE(window_->overlays().empty()) << "no indicator left over the window";
  EXPECT_TRUE(deleted_.empty());
}

// Escape has to close the question alone: the settings stay on top and nothing is deleted.
TEST_F(SettingsRoot, EscapeCancelsTheDeleteQuestion) {
  auto screen = open(deviceModelFor(devsim::CloudDevices::kSecondDoorbell));
  screen->deleteDeviceMethod();
  ui::ViewController* asked = nullptr;
  // Waits for the question to have fully appeared and not merely to have been presented, so the
  // key does not land in the middle of its transition.
  ASSERT_TRUE(waitUntil([&] {
    asked = screen->presentedViewController();
    return asked && asked->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  EXPECT_TRUE(ui::KeyboardNavigation::escape(*window_));
  EXPECT_TRUE(waitUntil([&] { return !screen->presentedViewController(); }));
  EXPECT_EQ(nav_->topViewController(), screen.get());
  EXPECT_TRUE(deleted_.empty());
}

// Follows a removal through all the places that know the device: the cloud, the stored lock
// answer, the navigation and the delegate.
TEST_F(SettingsRoot, DeleteAndLeaveRemoveTheDeviceWithItsWholeId) {
  auto& cloud = settingsWorld().cloudDevices();
  const int64_t demo = settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  // An id past 31 bits whose low 32 bits name no other record.
  devsim::CloudDevice own{
      .id = 3000000000, .ownerId = demo, .uid = "PLSETTINGSDELETE0001", .name = "To delete"};
  cloud.add(own);
  const QString lockKey = devices::DeviceListRequests::lockStateKey("PLSETTINGSDELETE0001");
  // Stored beforehand so that the test can see the deletion remove it.
  platform::UserDefaults::standard().setString(lockKey, "isLock");

  // This device is only a record in the cloud, so there are no row values to wait for.
  auto screen = open(deviceModelFor(own.uid), false);
  EXPECT_EQ(screen->deviceModel()->device_id, 3000000000);
  screen->confirmDelete();
  ASSERT_TRUE(waitForTip("SetgingViewLanguage19"));
  EXPECT_EQ(deleted_, std::vector<QString>{"PLSETTINGSDELETE0001"});
  EXPECT_EQ(nav_->topViewController(), list_.get());
  EXPECT_FALSE(platform::UserDefaults::standard().contains(lockKey));
  const auto devices = cloud.devices();
  EXPECT_TRUE(std::none_of(devices.begin(), devices.end(),
                           [](const auto& d) { return d.uid == "PLSETTINGSDELETE0001"; }));
  dismissTips();

  // Leaving a shared device; a second leave is refused and the screen stays.
  const std::string shared = devsim::CloudDevices::kSharedLock;
  // The first round leaves the device and the screen closes; in the second the cloud no longer has
  // the share, so the request is refused with the other tip.
  for (const char* tip : {"SetgingViewLanguage40", "SetgingViewLanguage41"}) {
    auto leave = open(deviceModelFor(shared, true));
    leave->confirmDelete();
    ASSERT_TRUE(waitForTip(tip));
    dismissTips();
    // After a refusal the screen is still there and has to be popped; after a success it has gone
    // by itself, and a pop would hit the wrong screen.
    if (nav_->topViewController() == leave.get()) nav_->popViewController(false);
  }
  // One for the deleted device and one for the first leave; the refused one adds none.
  EXPECT_EQ(deleted_.size(), 2u);
}

TEST_F(SettingsRoot, ASharedDeviceIsLeftWhereAnOwnOneIsDeleted) {
  // The row, the title and the question all change with sharing, so the three texts are kept
  // together for each case.
  const struct {
    std::string uid;
    bool shared;
    const char *row, *title, *question;
  } cases[] = {
      {devsim::CloudDevices::kSecondDoorbell, false, "SetgingViewLanguage4",
       "SetgingViewLanguage14", "SetgingViewLanguage15"},
      {devsim::CloudDevices::kSharedLock, true, "SetgingViewLanguage37", "SetgingViewLanguage38",
       "SetgingViewLanguage39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto screen = open(deviceModelFor(c.uid, c.shared));
    auto* cell = dynamic_cast<SetTableViewCell*>(screen->cellAt(SetViewController::RowDelete));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), Strings::get(c.row));
    tap(*screen, SetViewController::RowDelete);
    ASSERT_TRUE(waitUntil([&] { return topTip() == Strings::get(c.question); }));
    // The question may be presented by any screen on the way up, so the chain is followed from the
    // window's root to the last one presented.
    ui::ViewController* top = ui::Window::keyWindow()->rootViewController();
    while (top->presentedViewController()) top = top->presentedViewController();
    EXPECT_EQ(top->title(), Strings::get(c.title));
    dismissTips();
    nav_->popViewController(false);
  }
  EXPECT_TRUE(deleted_.empty()) << "nothing confirmed";
}

// The switch moves ahead of the cloud, so a refused write has to move it back, and quick flips
// must not leave it at an earlier position.
TEST_F(SettingsRoot, OfflineSwitchKeepsTheCloudsAnswer) {
  auto& accounts = settingsWorld().accounts();
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  auto screen = open(deviceModelFor(uid));
  auto* cell = dynamic_cast<Set1TableViewCell*>(screen->cellAt(SetViewController::RowOfflinePush));
  ASSERT_TRUE(cell);
  const bool before = screen->deviceModel()->offlinePush;

  // Refused: the switch goes back to the stored value.
  accounts.setRejectTokens(true);
  // A user's tap moves the switch first and calls the handler second, and the same order is kept
  // here.
  cell->switchButton()->setOn(!before);
  screen->clickSwitchButton(cell->switchButton(), SetViewController::RowOfflinePush);
  EXPECT_TRUE(waitUntil([&] { return cell->switchButton()->isOn() == before; }));
  EXPECT_EQ(screen->deviceModel()->offlinePush, before);
  // Tokens are accepted again before the next part, whose writes are meant to succeed.
  accounts.setRejectTokens(false);

  // Two flips in flight: the last one decides, and the cloud holds it.
  cell->switchButton()->setOn(!before);
  screen->clickSwitchButton(cell->switchButton(), SetViewController::RowOfflinePush);
  cell->switchButton()->setOn(before);
  screen->clickSwitchButton(cell->switchButton(), SetViewController::RowOfflinePush);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& d : settingsWorld().cloudDevices().devices())
      if (d.uid == uid) return d.offlinePush == before;
    return false;
  }));
  // Answers that are still queued are let through before the switch is read, as one of them could
  // move it again.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(cell->switchButton()->isOn(), before);
}

TEST_F(SettingsRoot, RowTapsOpenTheirScreens) {
  auto model = deviceModelFor(devsim::CloudDevices::kSecondDoorbell);
  auto screen = open(model);
  // The functions return the cast pointer, which turns into true only when the top screen has the
  // expected type.
  const struct {
    int row;
    std::function<bool(ui::ViewController*)> is;
  } cases[] = {
      {SetViewController::RowName,
       [](ui::ViewController* top) { return dynamic_cast<DeviceNameViewController*>(top); }},
      {SetViewController::RowWifi,
       [](ui::ViewController* top) {
         return dynamic_cast<onboarding::FirstConfigViewController*>(top);
       }},
      {SetViewController::RowTimeZone,
       [](ui::ViewController* top) { return dynamic_cast<TimeZoneSettingViewController*>(top); }},
  };
  for (const auto& c : cases) {
    tap(*screen, c.row);
    ASSERT_TRUE(waitUntil([&] { return c.is(nav_->topViewController()); })) << c.row;
    nav_->popViewController(false);
    // The next tap goes to the same root, so it has to be on top again first.
    ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen.get(); }));
  }
  // The time zone screen's row text is what the root keeps.
  EXPECT_EQ(screen->settingsModel().timezone, model->timeZoneString);
}

// The row does not open the keys at once: the tap starts a session under a time-out, and the
// screen follows when the session is up.
TEST_F(SettingsRoot, TheLockKeysRowOpensTheKeysOnceTheSessionIsUp) {
  auto screen = open(deviceModelFor("PLLOCK00000000000001"));
  tap(*screen, SetViewController::RowLockKeys);
  EXPECT_TRUE(timeOuts_->pending(screen.get()));
  ASSERT_TRUE(waitForTop<lock_keys::KeysManagerController>());
  // Opening the screen must also end the wait, or its tip would later appear over the keys.
  EXPECT_FALSE(timeOuts_->pending(screen.get()));
  nav_->popViewController(false);
}

// The new name has to reach the row through the screens themselves, by the time the root is back
// on top.
TEST_F(SettingsRoot, ARenameShowsOnTheRootWithoutAnotherRequest) {
  auto screen = open(deviceModelFor(devsim::CloudDevices::kSecondDoorbell));
  const QString before = screen->deviceModel()->name;
  tap(*screen, SetViewController::RowName);
  auto* rename = waitForTop<DeviceNameViewController>();
  ASSERT_TRUE(rename);
  rename->nameTF()->setText("Back_door_2");
  rename->clickSaveButton();
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen.get(); }));
  // The cell is asked for after the return, so the check reads the one the table holds now.
  auto* row = dynamic_cast<SetTableViewCell*>(screen->cellAt(SetViewController::RowName));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->content(), "Back_door_2");
  // Put the name back for the other tests.
  tap(*screen, SetViewController::RowName);
  rename = waitForTop<DeviceNameViewController>();
  ASSERT_TRUE(rename);
  // The name is kept in the cloud's record, which other tests use as well, so it is changed back
  // by the same route.
  rename->nameTF()->setText(before);
  rename->clickSaveButton();
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen.get(); }));
}

// Uses a real device list under the settings in place of the fixture's, to see that a removal also
// takes the row out of it.
TEST_F(SettingsRoot, DeletedAndLeftDevicesLeaveTheDeviceList) {
  const int64_t demo = settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  settingsWorld().cloudDevices().add(
      {.id = 3000000001, .ownerId = demo, .uid = "PLSETTINGSDELETE0002", .name = "Old shed"});
  devices::DeviceListEntries entries;
  // The list gets a copy of the entries, but the settings entry in it is shared, so the one the
  // test calls below is the one the list knows.
  entries.settings = std::make_shared<SettingsScreenEntry>();
  auto deviceList = std::make_shared<devices::ViewController>(entries);
  auto nav = std::make_shared<ui::NavigationController>(deviceList);
  // Takes the place of the fixture's navigation for this test; the local nav is the one to look at
  // from here on.
  window_->setRootViewController(nav);
  auto listed = [&](const QString& uid) -> devices::DeviceModelPtr {
    for (const auto& d : deviceList->dataSource())
      if (d->uuid == uid) return d;
    return nullptr;
  };
  // The list has to be loaded and at rest, or a refresh ending later could change the row count
  // between the two readings.
  ASSERT_TRUE(waitUntil([&] {
    return deviceList->isViewLoaded() && !deviceList->refreshHeader()->isRefreshing() &&
           listed("PLSETTINGSDELETE0002");
  }));
  // One device is the user's own and is deleted, the other is shared and is left; the list must
  // treat both alike.
  for (const QString uid : {"PLSETTINGSDELETE0002", devsim::CloudDevices::kSharedLock}) {
    const auto model = listed(uid);
    ASSERT_TRUE(model) << uid.toStdString();
    const size_t rows = deviceList->dataSource().size();
    entries.settings->pushSettings(nav.get(), model);
    auto* screen = dynamic_cast<SetViewController*>(nav->topViewController());
    ASSERT_TRUE(screen);
    screen->confirmDelete();
    ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == deviceList.get(); }));
    // Looked up without a further wait: the row has to be gone by the time the list is on top
    // again.
    EXPECT_FALSE(listed(uid)) << uid.toStdString();
    // Exactly one row fewer, so no other device went with it.
    EXPECT_EQ(deviceList->dataSource().size(), rows - 1);
    dismissTips();
  }
}

// A stored isLock settles the question and no request is made, while a stored noLock is asked
// again on each of the two pushes.
TEST_F(SettingsRoot, AStoredLockAnswerIsFinalAnyOtherAsksEachTime) {
  const std::string uid = devsim::CloudDevices::kSecondDoorbell;
  const QString key = devices::DeviceListRequests::lockStateKey(QString::fromStdString(uid));
  auto& defaults = platform::UserDefaults::standard();
  // Counts all lock requests the cloud has seen, so it too is compared with an earlier reading.
  auto lockQueries = [] {
    int n = 0;
    for (const auto& r : settingsWorld().cloud().requests()) n += r.path == "/v1/api/app/door/lock";
    return n;
  };
  const struct {
    const char* stored;
    int queries;
  } cases[] = {{"isLock", 0}, {"noLock", 2}};
  for (const auto& c : cases) {
    defaults.setString(key, c.stored);
    const int before = lockQueries();
    auto screen = std::make_shared<SetViewController>(nullptr, timeOuts_);
    screen->setDeviceModel(deviceModelFor(uid));
    // The same screen is pushed twice, which shows that the asking goes with coming on screen and
    // not with creating it.
    for (int i = 0; i < 2; ++i) {
      nav_->pushViewController(screen, false);
      if (c.queries) {
        // The request has to be seen before the pop. Where none is expected there is nothing to
        // wait for, so draining the queue has to do.
        ASSERT_TRUE(waitUntil([&] { return lockQueries() >= before + i + 1; }));
      }
      ASSERT_TRUE(platform::testing::drainMainQueue());
      nav_->popViewController(false);
    }
    EXPECT_EQ(lockQueries() - before, c.queries) << c.stored;
    // The stored answer reaches the model as well: the flag is set from isLock without any
    // request, and stays clear for the doorbell.
    EXPECT_EQ(screen->deviceModel()->isLock, std::string(c.stored) == "isLock") << c.stored;
  }
  // Otherwise the last stored answer would carry over into later tests of this doorbell.
  defaults.remove(key);
}

// Same idea as in the delete test, for the switch: the id is past the signed 32-bit limit of
// 2147483647, so it has to travel in full.
TEST_F(SettingsRoot, SwitchWritesCarryTheWholeRecordId) {
  const int64_t demo = settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  const devsim::CloudDevice own{
      .id = 3000000002, .ownerId = demo, .uid = "PLSETTINGSSWITCH0001", .name = "Garage"};
  settingsWorld().cloudDevices().add(own);
  auto screen = open(deviceModelFor(own.uid), false);
  auto* cell = dynamic_cast<Set1TableViewCell*>(screen->cellAt(SetViewController::RowOfflinePush));
  ASSERT_TRUE(cell);
  cell->switchButton()->setOn(true);
  screen->clickSwitchButton(cell->switchButton(), SetViewController::RowOfflinePush);
  EXPECT_TRUE(waitUntil([&] { return screen->deviceModel()->offlinePush; }));
  const auto seen = settingsWorld().cloud().requests();
  // Looks for the id as it stands in the request path; cut to a signed 32-bit number it would read
  // -1294967294.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& r) {
    return r.method == "PUT" && r.path == "/v1/api/user/device/3000000002";
  }));
  // The request alone does not show that the right record was changed, so the cloud's own copy is
  // checked too.
  for (const auto& d : settingsWorld().cloudDevices().devices()) {
    if (d.uid == own.uid) {
      EXPECT_TRUE(d.offlinePush);
    }
  }
}

}  // namespace
}  // namespace settings

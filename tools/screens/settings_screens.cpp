// A device's settings and every screen they open, in their main states: the list of an own
// doorbell, an own lock (with its key row) and a shared device with its leave question, the
// list's first opening as the device's values come and while they are still on their way, alarm
// with the time picker, recording on and off, firmware offered, at 37 %, up to date and failed,
// the name, the time zone following the computer or fixed, the zone search, the record mode
// buttons and the settings sheet.
#include <memory>

#include "device_settings_server.h"
#include "devices/device_model.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/user_defaults.h"
#include "screen_registry.h"
#include "settings/device_name_view_controller.h"
#include "settings/firmware_version_model.h"
#include "settings/recording_settings_view_controller.h"
#include "settings/set_alarm1_view_controller.h"
#include "settings/set_base_view_controller.h"
#include "settings/set_record1_view_controller.h"
#include "settings/set_view_controller.h"
#include "settings/system1_update_view_controller.h"
#include "settings/time_zone_selected_view_controller.h"
#include "settings/time_zone_setting_view_controller.h"

namespace settings_screens {

using settings::SetViewController;

// Builds a new model on every call, so a picture may change its own, as rootLock and timeZone do,
// without touching the next one's. The uuid is not free text: firstOpen looks it up among the
// simulated devices and uses the result unchecked, so it must name one that exists there. The id
// 4294967300 is 2^32 + 4 and does not fit in 32 bits.
devices::DeviceModelPtr device(bool shared = false) {
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = "PLBELL00000000000002";
  model->name = shared ? "Neighbour's porch" : "Back door";
  model->device = "1";
  model->device_id = 4294967300;
  model->wifiName = "porchlight-home";
  model->is_Push = true;
  model->offlinePush = true;
  model->isShare = shared;
  model->synchro = true;
  model->time_zone = 60;
  model->timeZoneString = "CET";
  return model;
}

// `screen` pushed over a plain first screen in the stage's window.
void show(screens::Stage& stage, const std::shared_ptr<ui::ViewController>& screen,
          int settleMs = 450) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  stage.window().setRootViewController(nav);
  stage.window().show();
  // Pushed without animation, so the settle only has to cover what the screen itself starts.
  // Callers set their models before they call show.
  nav->pushViewController(screen, false);
  stage.settle(settleMs);
}

// Puts three values into the settings model by hand before the screen is shown, so the rows have
// something to show without a read from the simulated device. firstOpen is the way that reads
// them.
void root(screens::Stage& stage, devices::DeviceModelPtr model) {
  auto screen = std::make_shared<SetViewController>();
  screen->setDeviceModel(model);
  screen->settingsModel().recSettings = "On";
  screen->settingsModel().firmwareVersion = "V1.9 20261201";
  screen->settingsModel().timezone = "CET";
  show(stage, screen);
}

// The registrar only stores the function while the program's globals are set up; main calls it
// later with a fresh stage, once QApplication exists. Main settles again and takes the picture
// after the function returns, so a function may simply end with show.
screens::Registrar rootOwn("settings_root_own", [](screens::Stage& s) { root(s, device()); });
screens::Registrar rootLock("settings_root_lock", [](screens::Stage& s) {
  auto lock = device();
  lock->uuid = "PLLOCK00000000000001";
  lock->name = "Garden gate lock";
  lock->device = "2";
  lock->isLock = true;
  root(s, lock);
});
screens::Registrar rootShared("settings_root_shared",
                              [](screens::Stage& s) { root(s, device(true)); });
// The question a tap on a shared device's Leave row asks.
screens::Registrar leaveQuestion("settings_root_shared_leave", [](screens::Stage& stage) {
  auto screen = std::make_shared<SetViewController>();
  screen->setDeviceModel(device(true));
  show(stage, screen);
  // Calls the row's handler directly instead of sending a tap. The screen is shown first because
  // the question comes up over it, and the second settle lets the question finish opening.
  screen->didSelectRow(screen->setTableView(), {0, SetViewController::RowDelete});
  stage.settle();
});

// Made on the first call, which comes from a render function and so after QApplication exists, and
// never deleted. The sharing and shell pictures keep worlds of their own in their own namespaces,
// so changes made to this one do not reach theirs.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// The list opened for the first time: nothing stored, the values read from the simulated device
// as it shows.
void firstOpen(screens::Stage& stage, bool silentDevice) {
  // Applied on each opening and not just once, because pictures of other areas apply their own
  // worlds in the same process.
  world().applyToConfig();
  auto model = device();
  model->deviceAccessToken =
      QString::fromStdString(world().devices().find(model->uuid.toStdString())->token());
  // Values stored under this uuid by an earlier picture would make this no first opening, so they
  // go before the screen is made.
  platform::UserDefaults::standard().remove(model->uuid);
  // This is a copy of the state: changing it does nothing until setState hands it back. The same
  // copy serves at the end to undo the change.
  auto state = world().deviceSettings().state(model->uuid.toStdString());
  state.silentReads = silentDevice;
  world().deviceSettings().setState(model->uuid.toStdString(), state);
  auto screen = std::make_shared<SetViewController>();
  screen->setDeviceModel(model);
  show(stage, screen, 300);
  // Waits at most 50 times 100 ms, five seconds, for the read to leave Loading. A silent device
  // would use up the whole wait, so the loop is skipped for it and the picture shows the values
  // still on their way.
  for (int i = 0;
       i < 50 && screen->recordRead() == SetViewController::ValueRead::Loading && !silentDevice;
       ++i)
    screens::spin(100);
  stage.settle();
  // The world outlives the picture, so the device must answer again for whatever opens it next.
  state.silentReads = false;
  world().deviceSettings().setState(model->uuid.toStdString(), state);
}

screens::Registrar rootFirstOpen("settings_root_first_open",
                                 [](screens::Stage& s) { firstOpen(s, false); });
screens::Registrar rootLoading("settings_root_values_loading",
                               [](screens::Stage& s) { firstOpen(s, true); });

// Returns the screen before it is shown, so that alarmPicker can keep hold of it and press its
// button after show.
std::shared_ptr<settings::SetAlarm1ViewController> alarm() {
  auto screen = std::make_shared<settings::SetAlarm1ViewController>();
  screen->setDeviceModel(device());
  auto model = std::make_shared<settings::AlarmSettingModel>();
  model->startTime = 480;
  model->endTime = 1200;
  model->delay = 30;
  screen->setAlarmSettingModel(model);
  return screen;
}

screens::Registrar alarmScreen("settings_alarm",
                               [](screens::Stage& stage) { show(stage, alarm()); });

screens::Registrar alarmPicker("settings_alarm_picker", [](screens::Stage& stage) {
  auto screen = alarm();
  show(stage, screen);
  // Pressed only after show, because the picker opens for a screen already in the window. It gets
  // 900 ms, twice the usual settle, to finish opening.
  screen->clickButton(settings::SetAlarm1ViewController::kStartTag);
  stage.settle(900);
});

// Mode and duration are set before the screen is shown. The on picture passes mode 3 with 30, the
// off picture mode 0 with -1.
void recording(screens::Stage& stage, int mode, int duration) {
  auto screen = std::make_shared<settings::RecordingSettingsViewController>();
  screen->setCurrentMode(mode);
  screen->setCurrentDuration(duration);
  show(stage, screen);
}

screens::Registrar recordingOn("settings_recording_on",
                               [](screens::Stage& stage) { recording(stage, 3, 30); });
screens::Registrar recordingOff("settings_recording_off",
                                [](screens::Stage& stage) { recording(stage, 0, -1); });

std::shared_ptr<settings::System1UpdateViewController> firmware(screens::Stage& stage,
                                                                const QString& newest) {
  auto model = std::make_shared<settings::FirmwareVersionModel>();
  model->setVersion(newest);
  model->setOldVersion("V1.9 20261201");
  auto screen = std::make_shared<settings::System1UpdateViewController>();
  screen->setDevModel(device());
  screen->setFirmWareVersionModel(model);
  show(stage, screen);
  return screen;
}

screens::Registrar firmwareOffered("settings_firmware_offered", [](screens::Stage& stage) {
  firmware(stage, "V1.10 20261210");
});

screens::Registrar firmwareUpdating("settings_firmware_37", [](screens::Stage& stage) {
  auto screen = firmware(stage, "V1.10 20261210");
  // The confirm press comes first, as progress belongs to an update under way. The 37 is then fed
  // in by hand, with no simulated device sending it.
  screen->clickConfirmButton();
  screen->updateResult(37);
  stage.settle();
});

screens::Registrar firmwareCurrent("settings_firmware_up_to_date",
                                   [](screens::Stage& stage) { firmware(stage, "V1.9 20261201"); });

screens::Registrar firmwareFailed("settings_firmware_failed", [](screens::Stage& stage) {
  auto screen = firmware(stage, "V1.10 20261210");
  screen->clickConfirmButton();
  // 255 lies beyond the 0 to 100 of a percentage and marks a failed update, passed through the
  // same call as the progress.
  screen->updateResult(255);
  stage.settle();
});

screens::Registrar name("settings_name", [](screens::Stage& stage) {
  auto screen = std::make_shared<settings::DeviceNameViewController>();
  screen->setDevModel(device());
  show(stage, screen);
});

// `synchro` separates the two pictures: true follows the computer, false keeps a fixed zone. A
// city is set only for the fixed one.
void timeZone(screens::Stage& stage, bool following) {
  auto model = device();
  model->synchro = following;
  if (!following) model->city = "Kathmandu (Asia)";
  auto screen = std::make_shared<settings::TimeZoneSettingViewController>();
  screen->setDevModel(model);
  show(stage, screen);
}

screens::Registrar zoneFollowing("settings_time_zone_following",
                                 [](screens::Stage& stage) { timeZone(stage, true); });
screens::Registrar zoneFixed("settings_time_zone_fixed",
                             [](screens::Stage& stage) { timeZone(stage, false); });

screens::Registrar zoneSearch("settings_zone_search", [](screens::Stage& stage) {
  // The runner given here does its work at once on the calling thread, so the filtering does not
  // depend on a background job finishing before the picture.
  auto screen = std::make_shared<settings::TimeZoneSelectedViewController>(
      [](std::function<void()> work) { work(); });
  screen->setTitle("Zone");
  screen->setDevModel(device());
  show(stage, screen);
  screen->searchBar()->setText("ber");
  // Called by hand, as typing would cause it, so that the list is filtered for the text just put
  // in the bar.
  screen->searchBarTextDidChange("ber");
  stage.settle();
});

// Uses the screen's default runner, unlike zoneSearch, so the list has the settle in show and the
// ones in main to fill.
screens::Registrar zoneList("settings_zone_list", [](screens::Stage& stage) {
  auto screen = std::make_shared<settings::TimeZoneSelectedViewController>();
  screen->setTitle("Zone");
  screen->setDevModel(device());
  show(stage, screen);
});

screens::Registrar recordMode("settings_record_mode", [](screens::Stage& stage) {
  auto screen = std::make_shared<settings::SetRecord1ViewController>();
  screen->setRecordMode(2);
  show(stage, screen);
});

// The sheet is presented and not pushed, so this picture sets up its own root instead of using
// show. The title is set once the sheet is up, which means the sheet has to take a title change
// while it is on screen.
screens::Registrar sheet("settings_sheet", [](screens::Stage& stage) {
  auto first = std::make_shared<ui::ViewController>();
  stage.window().setRootViewController(first);
  stage.window().show();
  auto screen = std::make_shared<settings::SetBaseViewController>();
  first->presentViewController(screen, false);
  stage.settle();
  screen->setTitle("Settings");
  stage.settle();
});

}  // namespace settings_screens

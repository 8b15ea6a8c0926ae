/*
 * Wires the areas of the app together at launch. Screens are handed over as factories, so each
 * area can open another's screens without building them here. The constructor first installs the
 * hooks that other areas look up, then fills the delegate's services, and starts the launch last,
 * so a screen built during launch finds its hooks in place. All device lists share one set of live
 * engines.
 */
#include "app_root.h"

#include "account/login_view_controller.h"
#include "app/tab_stand_ins.h"
#include "devices/view_controller.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/event_list1_view_controller.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_view_controller.h"
#include "live/live_room_entry.h"
#include "live/session/live_engines.h"
#include "media_library/local_video_manager_view_controller.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "onboarding/onboarding_entry.h"
#include "onboarding/simulated_networks.h"
#include "platform/app_exit.h"
#include "platform/config.h"
#include "platform/crash_reporter.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "profile/my_view_controller.h"
#include "profile/web_view_controller.h"
#include "settings/settings_entry.h"
#include "sharing/transfer_screen_entry.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/push_event_handler.h"
#include "shell/user_bind_push_info.h"
#include "shell/view_controller_voip.h"
#include "shell/web_socket_push_service.h"

namespace {

// Lets the device list bind push without knowing the shell: one call binds both the VoIP and the
// remote push.
class PushTokenUpload : public devices::PushBinding {
 public:
  void bindPush() override {
    UserBindPushInfo::bindVoipPush();
    UserBindPushInfo::bindRemotePush();
  }
};

std::shared_ptr<ui::ViewController> makeDeviceList(std::shared_ptr<live::LiveEngines> engines) {
  devices::DeviceListEntries entries;
  entries.push = std::make_shared<PushTokenUpload>();
  entries.live = std::make_shared<live::LiveRoomEntry>(std::move(engines));
  // Takes the live entry set above, so it has to come after that line; before it, the handler
  // would get a null pointer. The device list and push events thus open live rooms through the
  // same object.
  entries.pushEvents = std::make_shared<shell::PushEventHandler>(entries.live);
  entries.onboarding = std::make_shared<onboarding::OnboardingEntry>();
  entries.alarms = std::make_shared<events::AlarmNavigatorEntry>();
  entries.calls = std::make_shared<shell::ViewControllerVoIP>();
  entries.settings = std::make_shared<settings::SettingsScreenEntry>();
  return std::make_shared<devices::ViewController>(std::move(entries));
}

}  // namespace

AppRoot::AppRoot(const QVariantMap& launchOptions) {
  onboarding::SimulatedNetworks::installFromConfig();
  // Every live view of the run streams through these; they end with the app.
  auto liveEngines = live::LiveEngines::ofProcess();
  // The captured pointer keeps the engines alive until the exit work has run, which main does
  // after its loop ends and while the application object still stands.
  platform::AppExit::add([liveEngines] { liveEngines->endForExit(); });
  // Each call builds a new device list. The login screen and the delegate get the same factory, so
  // a list reached by either way uses the same engines.
  auto deviceList = [liveEngines] { return makeDeviceList(liveEngines); };
  account::LoginViewController::setDeviceListFactory(deviceList);
  events::EventList1ViewController::setPhotoBrowserOpener(
      &media_library::QvPhotoBrowseViewController::open);
  live::SystemCallEnder::install(shell::CallKitManager::instance());
  live::TransferEntry::install(std::make_shared<sharing::TransferScreenEntry>());
  AppDelegate::Services services;
  services.push = std::make_shared<WebSocketPushService>(
      QUrl(QString::fromStdString(platform::Config::get().pushUrl)),
      std::make_shared<MainQueueClock>());
  services.notifications = platform::UserNotifications::shared();
  services.screens.deviceList = deviceList;
  services.screens.messagesRoot = [] {
    return std::make_shared<events::AlarmLogManagerViewController>(
        &media_library::LocalVideoManagerViewController::withDelegate);
  };
  services.screens.friendList = [] {
    return std::make_shared<friends::FriendManagerViewController>();
  };
  services.screens.friendAdd = [] { return std::make_shared<friends::FriendAddViewController>(); };
  // Copies the friend list factory as it is now, so this must follow its assignment above. A
  // reference would not do: the services are moved from below and are gone when the constructor
  // returns, while this lambda lives on.
  services.screens.meRoot = [friendList = services.screens.friendList] {
    return std::make_shared<profile::MyViewController>(
        friendList, [] { return std::make_shared<profile::WebViewController>(); });
  };
  services.systemCalls = shell::CallKitManager::instance();
  services.inAppCalls = shell::CallManager::instance();
  // Nothing starts here; the delegate gets the start as a function to call.
  services.startCrashReporter = [] {
    platform::CrashReporter::start(platform::Paths::documents());
  };
  // Must come after the last screen is assigned, because it takes the whole set and its result
  // replaces it.
  services.screens = withStandIns(std::move(services.screens));
  delegate_ = std::make_shared<AppDelegate>(std::move(services));
  // The launch runs inside the constructor because main uses window() for the tray icon as soon as
  // the object exists.
  delegate_->didFinishLaunchingWithOptions(launchOptions);
}

void AppRoot::openURL(const QUrl& url) { delegate_->openURL(url); }

void AppRoot::alert(const QString& title, const QString& message) {
  auto alert = ui::AlertController::alertControllerWithTitle(title, message);
  alert->addAction({platform::Strings::get("AppAlertOK"), ui::AlertAction::Style::Cancel, {}});
  // Goes to whatever screen is visible at the time of the call, so the launch must have put one
  // up.
  window().visibleViewController()->presentViewController(alert, true);
}

#pragma once

// The app's named notifications, letter for letter as their posters and observers match them.
// A notification's sender goes in Notification::object; what it carries goes in the user info:
// a dictionary as the user info itself, any other value under the key named beside it.
namespace platform::notifications {

// Shell, pushes and account.
inline constexpr const char* didReceiveRemoteNotification = "didReceiveRemoteNotification";
inline constexpr const char* didReceiveLocalNotification = "didReceiveLocalNotification";
inline constexpr const char* GotoAlarmLogViewControllerNotification =
    "GotoAlarmLogViewControllerNotification";
inline constexpr const char* InvalidtokenLogout = "InvalidtokenLogout";
inline constexpr const char* userReLoginSuccess = "userReLoginSuccess";
inline constexpr const char* wasBeRequireAddFriend = "wasBeRequireAddFriend";
inline constexpr const char* scanQRCodeResult = "scanQRCodeResult";
inline constexpr const char* scanQRCodeResultKey = "code";

// Devices and onboarding.
inline constexpr const char* configAndAddDeviceSuccess = "configAndAddDeviceSuccess";
inline constexpr const char* netWorkConfigurationSuccess = "netWorkConfigurationSuccess";
inline constexpr const char* netWorkConfigurationSuccessKey = "uid";
inline constexpr const char* registerDeviceSuccess = "registerDeviceSuccess";
inline constexpr const char* deviceFound = "deviceFound";
inline constexpr const char* deviceFoundKey = "ip";

// Events and local media.
inline constexpr const char* DownloadVideoFileSuccessfully = "DownloadVideoFileSuccessfully";
inline constexpr const char* ReceiveNewEventNeedRefresh = "ReceiveNewEventNeedRefresh";

// Bluetooth LE provisioning. A Wi-Fi list entry is the user info itself; a configured
// device's uid goes under EVENT_CONFIG_SUCCESSFULLY_KEY.
inline constexpr const char* EVENT_DISCOVER_PERIPHERAL_NOTIFY = "event_discover_peripheral_notify";
inline constexpr const char* EVENT_CONNECTED_PERIPHERAL_NOTIFY =
    "event_connected_peripheral_notify";
inline constexpr const char* EVENT_READYREADANDWRITE_DATA_NOTIFY =
    "event_readyReadAndWrite_data_notify";
inline constexpr const char* EVENT_DISCONNECTED_PERIPHERAL_NOTIFY =
    "event_disconnected_peripheral_notify";
inline constexpr const char* EVENT_DIDUPDATELOCALNAME_NOTIFY = "event_didUpdateLocalName_notify";
inline constexpr const char* EVENT_REFRESHPERIPHREALLIST_NOTIFY =
    "event_refreshPerpheralList_notify";
inline constexpr const char* EVENT_GETWIFILIST_SUCCESSFULLY_NOTIFY =
    "event_getwifilist_successfully_notify";
inline constexpr const char* EVENT_GETWIFILIST_COMPLETE_NOTIFY =
    "event_getWifiList_complete_notify";
inline constexpr const char* EVENT_GETWIFILIST_TIMEOUT_NOTIFY = "event_getWifiList_Timeout_notify";
inline constexpr const char* EVENT_CONFIG_SUCCESSFULLY_NOTIFY = "event_config_successfully_notify";
inline constexpr const char* EVENT_CONFIG_SUCCESSFULLY_KEY = "uid";
inline constexpr const char* EVENT_CONGIF_FAILURE_NOTIFY = "event_config_failure_notify";
inline constexpr const char* EVENT_CHECKSUM_FAILURE_NOTIFY = "event_checksum_failure_notify";

}  // namespace platform::notifications

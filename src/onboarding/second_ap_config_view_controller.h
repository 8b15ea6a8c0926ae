#pragma once

#include <QByteArray>
#include <QSet>
#include <optional>

#include "link/udp_search_manager.h"
#include "onboarding/add_device_request.h"
#include "onboarding/config_form_view_controller.h"
#include "platform/reachability.h"

namespace onboarding {

// Hands the home Wi-Fi to a device through the device's own hotspot: the start form, then on
// each device reply the credentials form and, for each new uid, online checks with the cloud
// until the device is online; then the add (or, when moving, the end). 60 s countdown.
class SecondApConfigViewController : public ConfigFormViewController,
                                     public devlink::UDPSearchManagerDelegate {
  Q_OBJECT
 public:
  static constexpr int kCountdownSeconds = 60;
  static constexpr qint64 kOnlineWindowSeconds = 30;

  SecondApConfigViewController();
  ~SecondApConfigViewController() override;

  void clickNextButton() override;
  void udpRevConfigSuccessInfoWithUid(const std::string& uid) override;

  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  void textFieldDidEndEditing(ui::TextField* field) override;

  // Whether `ssid` is a device hotspot: its part before the first "-" is the product word.
  static bool isDeviceHotspot(const QString& ssid, const QString& prefix);
  // Any of "+&%^" in the text.
  static bool isContainWithString(const QString& text);
  static QString startForm() { return QStringLiteral("__SL_P_ULD=_STARTCONFIG_"); }
  static QString credentialsForm(const QString& ssid, const QString& password);
  // The online check's answer: a JSON array whose first element's "online_time" is within
  // 30 s of `now` (seconds since 1970).
  static bool isOnline(const QByteArray& answer, qint64 now);
  static QString onlineUrl(const QString& uid);
  QString hotspotUrl() const;

  // The chains of online checks running, one per uid.
  int runningChains() const { return int(chains_.size()); }
  bool isListening() const { return listening_; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void countdownEnded() override;

 private:
  bool isConnectedDeviceWiFi() const;
  std::optional<QString> dealGetWifiNameFunction() const;
  void fillFromCurrentWifi();
  void startConfig();
  void continueSmartConfig();
  void stopConfig();
  void startUdpServer();
  void apConfig();
  void addDeviceWithUid(const QString& uid);
  void scheduleNextPoll(const QString& uid);
  void unexpiredAddDeviceWithUid(const QString& uid);
  void dealAddAnswer(const QString& uid, const AddDeviceAnswer& answer);
  void successEnding();
  void refusedEnding();
  void showTipsWithTips(const QString& tips);
  void showPrefsAlertView();
  void updateInterfaceWithReachability(platform::NetworkStatus status);
  std::weak_ptr<SecondApConfigViewController> weakSelf();

  std::unique_ptr<platform::Reachability> reachability_;
  bool isWillDisappear_ = false;
  bool listening_ = false;
  bool ended_ = false;
  QSet<QString> chains_;
  bool observing_ = true;  // the app-active and Wi-Fi name observers
};

}  // namespace onboarding

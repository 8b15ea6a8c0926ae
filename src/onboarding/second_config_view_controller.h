#pragma once

#include <QByteArray>
#include <memory>

#include "link/udp_search_manager.h"
#include "onboarding/add_device_request.h"
#include "onboarding/config_form_view_controller.h"
#include "onboarding/first_time_config.h"
#include "platform/reachability.h"

namespace onboarding {

// Hands the home Wi-Fi to a device while this machine stays on it: the datagram-length coding
// to the gateway, the reply listener and, later, a subnet search; then the add (or, when
// moving, the end). 120 s countdown.
class SecondConfigViewController : public ConfigFormViewController,
                                   public devlink::UDPSearchManagerDelegate {
  Q_OBJECT
 public:
  static constexpr int kCountdownSeconds = 120;

  SecondConfigViewController();
  ~SecondConfigViewController() override;

  void clickNextButton() override;
  void udpRevConfigSuccessInfoWithUid(const std::string& uid) override;
  void udpSearchDidConfigSuccessWithUid(const std::string& uid) override;

  // The free data of a run: the byte 3, the name's length, the name.
  static QByteArray freeData(const QString& configName);
  static devlink::SearchParam searchParam();

  QString configName() const { return configName_; }
  FirstTimeConfig* firstTimeConfig() const { return firstTimeConfig_.get(); }
  bool isListening() const { return listening_; }

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void countdownEnded() override;

 private:
  void startConfig();
  void continueSmartConfig();
  // False (with the user told) when the coding cannot be sent.
  bool startTransmitting();
  void configSearchDevice();
  void stopConfig();
  void reply(const std::string& uid);
  void addDeviceWithUid(const QString& uid);
  void cancelStart();
  std::weak_ptr<SecondConfigViewController> weakSelf();

  QString configName_;
  std::unique_ptr<platform::Reachability> wifiReachability_;
  std::unique_ptr<FirstTimeConfig> firstTimeConfig_;
  platform::TimerHandle searchTimer_;
  bool listening_ = false;
};

}  // namespace onboarding

#pragma once

#include <QString>
#include <memory>

#include "devices/device_model.h"
#include "onboarding/config_enter_view.h"
#include "onboarding/config_indicator_view.h"
#include "onboarding/config_tips_view.h"
#include "onboarding/onboarding_config.h"
#include "platform/main_queue.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// What the two Wi-Fi set-up screens share: the Wi-Fi name and password rows, the explanation,
// the start/stop button, the waiting panel with its countdown, the final card and the way back
// to the device list.
class ConfigFormViewController : public BaseViewController, public ui::TextFieldDelegate {
  Q_OBJECT
 public:
  explicit ConfigFormViewController(int countdownSeconds);
  ~ConfigFormViewController() override;

  bool isAddDevice() const { return isAddDevice_; }
  void setIsAddDevice(bool add) { isAddDevice_ = add; }
  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  void setDeviceModel(devices::DeviceModelPtr model) { deviceModel_ = std::move(model); }

  ConfigEnterView* ssidTFView() const { return ssidTFView_; }
  ConfigEnterView* pwTFView() const { return pwTFView_; }
  ConfigIndicatorView* indictatorView() const { return indictatorView_; }
  ConfigTipsView* configTipsView() const { return configTipsView_.get(); }
  ui::Button* nextButton() const { return nextButton_; }
  QString configUID() const { return configUID_; }
  int countDown() const { return countDown_; }

  virtual void clickNextButton() = 0;

  bool textFieldShouldBeginEditing(ui::TextField*) override { return true; }
  void textFieldDidBeginEditing(ui::TextField* field) override { tmpTextField_ = field; }
  bool textFieldShouldReturn(ui::TextField* field) override;

  // The countdown text for `seconds` left.
  static QString countdownTips(int seconds);
  // Whether the user-defaults key may hold a remembered password: not empty and not one the
  // app writes itself (the session, the push tokens…).
  static bool mayRememberUnder(const QString& key);

 protected:
  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  // Shows the panel and starts the countdown from 0.
  void startConfigUpdateConfigViewUI();
  // Stops the countdown, hides the panel and un-selects the button.
  void stopConfigUpdateConfigViewUI();
  // One tick: `countDown` + 1, then `countdownEnded` at the limit or the new text.
  virtual void updateTimer();
  virtual void countdownEnded() = 0;
  // The card, then after a while back to the device list.
  void configFinishWithTips(const QString& tips);
  void backToDeiveListViewController();
  void showAlert(const QString& message, std::vector<ui::AlertAction> actions);

  OnboardingConfig config_;
  const int countdownSeconds_;
  bool isAddDevice_ = false;
  devices::DeviceModelPtr deviceModel_;
  QString configUID_;
  int countDown_ = 0;
  ConfigEnterView* ssidTFView_ = nullptr;
  ConfigEnterView* pwTFView_ = nullptr;
  ui::Label* desLabel_ = nullptr;
  ConfigIndicatorView* indictatorView_ = nullptr;
  std::unique_ptr<ConfigTipsView> configTipsView_;
  ui::Button* nextButton_ = nullptr;
  ui::TextField* tmpTextField_ = nullptr;
  platform::TimerHandle countdownTimer_;
  platform::TimerHandle finishTimer_;

 private:
  void layoutViews();
};

}  // namespace onboarding

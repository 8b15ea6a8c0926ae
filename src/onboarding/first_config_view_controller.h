#pragma once

#include "devices/device_model.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// The first Wi-Fi set-up screen: how to put the device into its hotspot mode, and a next
// button that always continues with the hotspot set-up. It hands on, unread, whether a device
// is added or an existing one (`deviceModel`) moves to another network.
class FirstConfigViewController : public BaseViewController {
  Q_OBJECT
 public:
  FirstConfigViewController();

  bool isAddDevice() const { return isAddDevice_; }
  void setIsAddDevice(bool add) { isAddDevice_ = add; }
  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  void setDeviceModel(devices::DeviceModelPtr model) { deviceModel_ = std::move(model); }

  ui::Label* desLabel() const { return desLabel_; }
  ui::Button* nextButton() const { return nextButton_; }
  void clickNextButton();

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();

  bool isAddDevice_ = false;
  devices::DeviceModelPtr deviceModel_;
  ui::Label* desLabel_ = nullptr;
  ui::Button* nextButton_ = nullptr;
};

}  // namespace onboarding

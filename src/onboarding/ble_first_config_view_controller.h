/*
 * Declares the first screen of the Bluetooth setup, which carries a device model from its caller
 * to the screen it pushes. The model should be set before the next button is clicked, because it
 * is handed over at that moment.
 */
#pragma once

#include "devices/device_model.h"
#include "onboarding/config_explain_view.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// Step 1 of setting up a camera over Bluetooth LE: how to ready the camera.
class BLEFirstConfigViewController : public BaseViewController {
  Q_OBJECT
 public:
  BLEFirstConfigViewController() = default;

  bool isAddDevice() const { return isAddDevice_; }
  void setIsAddDevice(bool add) { isAddDevice_ = add; }
  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  void setDeviceModel(devices::DeviceModelPtr model) { deviceModel_ = std::move(model); }
  ConfigExplainView* explainView();
  void clickNextButton();

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool isAddDevice_ = false;
  devices::DeviceModelPtr deviceModel_;
  // Null until explainView() is first called; afterwards a child of this screen, which deletes it.
  ConfigExplainView* explainView_ = nullptr;
};

}  // namespace onboarding

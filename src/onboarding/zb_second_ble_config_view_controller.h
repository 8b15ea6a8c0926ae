#pragma once

#include <QVector>
#include <memory>

#include "devices/device_model.h"
#include "onboarding/zb_ble_manager.h"
#include "platform/ble_central.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// Step 2: the cameras in range. A single camera is connected by the manager by itself; a tap on
// a row opens step 3 at once and connects to that camera behind it. Bluetooth being off asks
// to switch it on; a machine without an adapter, or one the app may not use, says so.
class ZbSecondBleConfigViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
  Q_OBJECT
 public:
  ZbSecondBleConfigViewController();
  ~ZbSecondBleConfigViewController() override;

  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  void setDeviceModel(devices::DeviceModelPtr model) { deviceModel_ = std::move(model); }

  ui::Label* desLabel() const { return desLabel_; }
  ui::Button* nextButton() const { return nextButton_; }
  ui::TableView* bleTableView() const { return bleTableView_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  QWidget* backMaskView() const { return backMaskView_; }
  // The tip naming a Bluetooth state in which nothing can be found.
  ui::Label* stateTipLabel() const { return stateTipLabel_; }
  const QVector<BlePeripheral>& dataSource() const { return dataSource_; }
  platform::BleCentral* centeralManager();

  // The tip's string key for a Bluetooth state; empty when the state needs none.
  static const char* tipKeyForState(platform::BleCentral::State state);

  void clickNextButton();
  void clickTap();
  void gotoNextViewController();

  int numberOfRows(ui::TableView*, int) override { return int(dataSource_.size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 60; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();
  void dealBleState(platform::BleCentral::State state);
  void showBluetoothAlert();
  void showIndicatorView();
  void hideIndicatorView();
  void startConnectPeripheral(const QString& identifier);
  void stopConnectPeripheral();
  void reloadFromManager();
  static void endScanAndLink();

  devices::DeviceModelPtr deviceModel_;
  ui::Label* desLabel_ = nullptr;
  ui::Button* nextButton_ = nullptr;
  ui::TableView* bleTableView_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  QWidget* backMaskView_ = nullptr;
  ui::Label* stateTipLabel_ = nullptr;
  QVector<BlePeripheral> dataSource_;
  std::unique_ptr<platform::BleCentral> centeralManager_;
  bool indicatorTakesTaps_ = false;
  // The step 2 that appeared last; only it ends the scan and the link when it goes.
  static ZbSecondBleConfigViewController* shown_;
};

}  // namespace onboarding

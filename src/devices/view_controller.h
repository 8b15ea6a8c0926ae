#pragma once

#include <memory>
#include <vector>

#include "device_list_entries.h"
#include "device_list_refresh.h"
#include "device_list_status_view.h"
#include "device_table_view_cell.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace ui {
class Button;
class Label;
class RefreshControl;
}  // namespace ui

namespace devices {

// The Devices tab's root while signed in: one section per device, own devices first, then the
// ones shared with the user, refreshed by pulling the table down. Make it with make_shared.
// It observes "didReceiveRemoteNotification" (the push payload as user info) and
// "netWorkConfigurationSuccess" (the new device's uid under "uid"). It keeps the one live screen
// that every live view opened from the list or from a doorbell call uses.
class ViewController : public ui::ViewController,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public DeviceTableViewCellDelegate {
  Q_OBJECT

 public:
  explicit ViewController(DeviceListEntries entries = {});
  ~ViewController() override;

  // Starts a refresh through the pull-to-refresh header.
  void beginRefreshing();
  void getDeviceList();
  // The settings report a deleted or left device.
  void deleteDeviceSuccessWithUid(const QString& uid);

  // The device the live screen shows when it is next pushed (a row tap or an answered call).
  const DeviceModelPtr& devModel() const { return devModel_; }
  void setDevModel(DeviceModelPtr model) { devModel_ = std::move(model); }
  std::shared_ptr<ui::ViewController> liveVC() { return entries_.live->liveVC(); }
  // Dismisses what the window's root presents, selects the Devices tab and pushes the live
  // screen with `devModel` on the list's stack, unless it is on a stack already.
  void pushToLiveVC();
  // Brings the live screen to the front with `model`: pushed as pushToLiveVC() does, or, when
  // it is on the stack already, uncovered and turned to `model` if it shows another device.
  void showLiveView(const DeviceModelPtr& model);
  // Leaves the live screen if it is in front and brings the user to the Messages tab's alarm
  // page.
  void gotoAlarmLogViewController();
  // Acts once on the push the app was launched with ("launchOptions").
  void dealLaunchOptions();
  // Shows the banner on the live screen when it is in front.
  bool shouldByLiveVCProcess(const QString& title, const QString& detail);
  // An alert with `text` and one button that only closes it, shown over whatever is in front.
  void delayTipsWithInfo(const QString& text);

  const std::vector<DeviceModelPtr>& dataSource() const { return dataSource_; }
  ui::TableView* deviceTableView() const { return deviceTableView_; }
  ui::Label* desLabel() const { return desLabel_; }
  ui::RefreshControl* refreshHeader() const { return header_; }
  ui::Button* addButton() const { return addButton_; }
  // Shown while the last refresh failed.
  DeviceListStatusView* statusView() const { return statusView_; }
  DeviceListRequests& requests() { return refresh_->requests(); }

  // ui::TableViewDataSource, ui::TableViewDelegate
  int numberOfSections(ui::TableView* table) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForHeader(ui::TableView* table, int section) override;
  int heightForFooter(ui::TableView* table, int section) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

  // DeviceTableViewCellDelegate
  void clickSettingButtonWithIndex(int index) override;
  void clickThumbImageViewWithIndex(int index) override;
  void clickSwitchButtonWithIndex(int index, ui::Switch* switchButton) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void userReLoginSuccess();
  // Dismisses what the window's root presents and selects the Devices tab.
  void uncoverDevicesTab();
  // Adds a device that reported its configuration to the account, then refreshes.
  void netWorkConfigurationSuccess(const QString& uid);
  void dealAddDeviceResultWithStatus(int status, const QString& uid);
  void clickAddDevButton();
  // Removes the first row of the device.
  void dealDataSourceWithUid(const QString& uid);
  // Shows `on` on the switch of the row now showing `uid`, if it is on screen.
  void showSwitch(const QString& uid, bool on);
  // The failure of the last refresh, if any, over the rows.
  void showRefreshState();
  void layoutViews();

  DeviceListEntries entries_;
  std::shared_ptr<DeviceListRefresh> refresh_;
  std::vector<DeviceModelPtr> dataSource_;
  ui::TableView* deviceTableView_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  ui::Label* desLabel_ = nullptr;
  DeviceListStatusView* statusView_ = nullptr;
  ui::Button* addButton_ = nullptr;
  DeviceModelPtr devModel_;
  bool isPushToLiving_ = false;
};

}  // namespace devices

#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devices/device_model.h"
#include "devices/fri_info_model.h"
#include "platform/ui/table_view.h"
#include "sharing/share_s_friend_table_view_cell.h"
#include "ui_foundation/base_view_controller.h"

class MyAlertView;
class TipsAlertView;

namespace account {
struct CloudReply;
}
namespace ui {
class ActivityIndicatorView;
class Button;
}  // namespace ui

namespace sharing {

// Passes a running live view on to one friend the device is shared with: exactly one friend
// is chosen (and stays chosen), the transfer button asks the cloud, and the reply's tip, once
// hidden, tells the live view through the finish block. While the request runs the indicator
// covers the screen and takes every touch, so one press sends one request.
class TransferViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ShareSFriendTableViewCellDelegate {
  Q_OBJECT

 public:
  TransferViewController();
  ~TransferViewController() override;

  void setDevModel(devices::DeviceModelPtr device) { devModel_ = std::move(device); }
  void setDataSource(std::vector<devices::FriInfoModel> friends);
  void setTransferFinishBlock(std::function<void(bool)> block) {
    transferFinishBlock_ = std::move(block);
  }
  void setIsCall(bool isCall) { isCall_ = isCall; }
  void setIsCallKitVC(bool isCallKitVC) { isCallKitVC_ = isCallKitVC; }

  void clickTransferButton();
  void didClickSelectButtonWithIndex(ui::IndexPath indexPath, bool state) override;
  void transferDeviceToFriendWithDeviceUuid(const QString& duid, int64_t friUid);
  // Pops to the device list, when it is in the stack.
  void backToDeviceListViewController();

  const std::vector<devices::FriInfoModel>& dataSource() const { return dataSource_; }
  std::optional<ui::IndexPath> selectedIndexPath() const { return selectedIndexPath_; }
  ui::TableView* friTableView() const { return friTableView_; }
  ui::Button* transferButton() const { return transferButton_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  MyAlertView* myAlertView();
  // "Choose a friend first": it goes by itself and lets every click through.
  TipsAlertView* noticeView();
  QString shownTips() const { return shownTips_; }

  int numberOfRows(ui::TableView*, int) override { return int(dataSource_.size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 44; }
  int heightForHeader(ui::TableView*, int) override { return 22; }
  QWidget* viewForHeader(ui::TableView*, int) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(ui::IndexPath path);
  void replied(const account::CloudReply& reply, const QString& friendName);
  void layoutViews();
  void setBusy(bool busy);

  devices::DeviceModelPtr devModel_;
  std::vector<devices::FriInfoModel> dataSource_;
  std::function<void(bool)> transferFinishBlock_;
  bool isCall_ = false;
  bool isCallKitVC_ = false;
  std::optional<ui::IndexPath> selectedIndexPath_;
  QString shownTips_;
  ui::TableView* friTableView_ = nullptr;
  ui::Button* transferButton_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  QWidget* touchShield_ = nullptr;  // lies over the screen while the indicator spins
  QPointer<MyAlertView> myAlertView_;
  std::unique_ptr<TipsAlertView> noticeView_;
};

}  // namespace sharing

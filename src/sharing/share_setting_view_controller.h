#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "devices/device_model.h"
#include "devices/fri_info_model.h"
#include "platform/ui/table_view.h"
#include "sharing/share_device_info_model.h"
#include "sharing/share_s_friend_table_view_cell.h"
#include "sharing/share_set_model.h"
#include "ui_foundation/base_view_controller.h"

class MyAlertView;

namespace ui {
class Button;
}

namespace account {
struct CloudReply;
}

namespace sharing {

// Shares one of the user's devices with one to ten friends, or changes a share group: the
// daily window and permission rows above the friends, each friend ticked in or out, and a save.
// The group's rows (or the device's existing sharers) load first, then the friends, and both
// are reconciled; a save is refused until what it needs has loaded.
class ShareSettingViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ShareSFriendTableViewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kMaxMembers = 10;

  ShareSettingViewController();
  ~ShareSettingViewController() override;

  void setTitleName(const QString& title) { titleName_ = title; }
  QString titleName() const { return titleName_; }
  void setIsModify(bool modify) { isModify_ = modify; }
  bool isModify() const { return isModify_; }
  void setDevModel(devices::DeviceModelPtr device) { devModel_ = std::move(device); }
  void setShareGroupModel(ShareDeviceInfoModel group) { shareGroupModel_ = std::move(group); }

  void clickSaveButton();
  // With a permission or time change the group has not saved, asks before leaving.
  void clickBaseBackButton(QObject* sender = nullptr) override;
  void didClickSelectButtonWithIndex(ui::IndexPath indexPath, bool state) override;
  devices::FriInfoModel* getFriModelWithFriUID(const QString& friUID);
  void backToGroupVC();

  void getShareDeviceInfoWithGroupName(const QString& groupName);
  void getShareDeviceInfoWithDeviceUid(const QString& uid);
  void getFriendList();
  void modifyShareDeviceInfoWithSetModel(const ShareSetModel& model);
  void addShareDeviceToFriListWithShareSetModel(const ShareSetModel& model);
  // All of the user's shares; ticks the friends this device is shared with.
  void getShareToFriDeviceList();

  const std::vector<devices::FriInfoModel>& dataSource() const { return dataSource_; }
  const std::shared_ptr<ShareSetModel>& shareSetModel() const { return shareSetModel_; }
  QString shareTimeString() const { return shareTimeString_; }
  QString sharePerString() const { return sharePerString_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::TableView* headerTableView() const { return headerTableView_; }
  ui::Button* saveButton() const { return saveButton_; }
  MyAlertView* myAlertView();
  // The tip shown last, empty before any.
  QString shownTips() const { return shownTips_; }

  int numberOfSections(ui::TableView* table) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView* table, ui::IndexPath) override;
  int heightForHeader(ui::TableView* table, int) override;
  QWidget* viewForHeader(ui::TableView* table, int) override;
  int heightForFooter(ui::TableView* table, int) override;
  QWidget* viewForFooter(ui::TableView* table, int) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<ShareSettingViewController> self();
  void groupRowsArrived(const account::CloudReply& reply);
  void deviceRowsArrived(const account::CloudReply& reply);
  void friendsArrived(const account::CloudReply& reply);
  void setSelected(devices::FriInfoModel& friendModel, bool selected);
  void showTip(const QString& key, bool autoHidden, bool goesBack);
  void openTimeEditor();
  void openPermissionChecklist();
  QString newGroupName() const;

  QString titleName_;
  bool isModify_ = false;
  devices::DeviceModelPtr devModel_;
  ShareDeviceInfoModel shareGroupModel_;
  std::shared_ptr<ShareSetModel> shareSetModel_ = std::make_shared<ShareSetModel>();
  std::vector<devices::FriInfoModel> dataSource_;
  // A new share's device is already shared with these users; they are not offered again.
  QStringList sharedWith_;
  bool groupLoaded_ = false;
  bool saving_ = false;
  // An editor saved into the group's record since the screen opened; only the group's Save
  // sends it.
  bool unsaved_ = false;
  QString shareTimeString_;
  QString sharePerString_;
  QString shownTips_;
  ui::TableView* tableView_ = nullptr;
  QPointer<ui::TableView> headerTableView_;
  ui::Button* saveButton_ = nullptr;
  QPointer<MyAlertView> myAlertView_;
};

}  // namespace sharing

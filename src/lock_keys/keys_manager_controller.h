#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lock_keys/add_key_view.h"
#include "lock_keys/key_model.h"
#include "lock_keys/lock_package.h"
#include "platform/main_queue.h"
#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace devices {
class DeviceModel;
}
namespace ui {
class Button;
class ImageView;
class Label;
class RefreshControl;
}  // namespace ui
class MyAlertView;

namespace lock_keys {

class KeyBatteryView;

// The key users of one lock, read and changed in lock messages over the relay session the
// opener connected. The relay's calls are copied and handed to the main thread, where all of
// the screen's state lives.
class KeysManagerController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public AddKeyViewDelegate {
  Q_OBJECT

 public:
  // How long a read, or a delete's answer, may take.
  static constexpr int kTimeOutMs = 60000;
  // The tip text key for the lock's answer to an add or delete; empty when none.
  static QString tipsKeyFor(uint8_t instruction, uint8_t answer);
  // Starts a one-shot timer; tests replace it to fire time-outs themselves.
  using TimerStart = std::function<platform::TimerHandle(int ms, std::function<void()> fire)>;

  KeysManagerController();
  ~KeysManagerController() override;

  void setDevModel(std::shared_ptr<devices::DeviceModel> devModel);
  void setTimerStart(TimerStart start) { timerStart_ = std::move(start); }

  const std::vector<KeyModel>& dataSource() const { return dataSource_; }
  // The IDs of the current read still to be asked, ascending.
  const std::deque<uint16_t>& userIDList() const { return userIDList_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::RefreshControl* refreshControl() const { return refresh_; }
  KeyBatteryView* batteryView() const { return battery_; }
  QWidget* headerView() const { return headerView_; }
  ui::Label* captionLabel() const { return captionLabel_; }
  // The tip shown last, empty before any.
  QString shownTips() const { return shownTips_; }
  // The key user most recently added, offered for a name.
  std::optional<KeyModel> modifyModel() const { return modifyModel_; }
  ui::Button* addButton() const { return addButton_; }
  AddKeyView* addKeyView() const { return addKeyView_.get(); }
  // The rename offer after an add.
  AddKeyView* alertTipsView() const { return alertTipsView_.get(); }
  void clcikAddKeyButton();

  void getKeysList();
  // The add flow: enrolment at the lock, or a password user (exactly six digits). False when
  // nothing was sent (a refused password or send, with a tip).
  bool addUserWithAuth(uint16_t authority);
  bool addUserWithAuthAndPwdString(uint16_t authority, const QString& pwd);
  // Takes the row off at once; it comes back if the send is refused, the lock refuses or
  // stays mute past the time-out.
  void deleteUserWithUserID(uint16_t userID);
  void backToLastViewController();
  void clickBaseBackButton(QObject* sender = nullptr) override;

  // A reply from the device link, on the main thread.
  void didRevData(std::span<const uint8_t> payload, int type);
  void didReceiveRemoteNotification(const QVariantMap& userInfo);

  // ui::TableViewDataSource / Delegate
  int numberOfSections(ui::TableView*) override { return int(dataSource_.size()); }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  // A gap above the first row, and a green line under each.
  int heightForHeader(ui::TableView*, int section) override;
  int heightForFooter(ui::TableView*, int) override;
  QWidget* viewForFooter(ui::TableView*, int) override;
  QList<ui::RowAction> trailingActionsForRow(ui::TableView*, ui::IndexPath path) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

  // AddKeyViewDelegate
  void didClickRightButtonWithView(AddKeyView* view) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Link;

  // The lock's uid: its key users' names are kept under it.
  QString lockUid() const;
  void applyKeysList(const KeysListAnswer& answer);
  void applyUserInfo(const UserInfoAnswer& answer);
  void applyResult(const ResultAnswer& answer);
  // Puts the record in its ID's row, or appends one row.
  void upsert(KeyModel model);
  void removeRow(uint16_t userID);
  void askNextUser();
  void endRead();
  void restartRead();
  void offerRename(const KeyModel& model);
  // The rename screen for one user: the name goes under the ID it was opened for.
  void pushRename(uint16_t userID, const QString& name);
  // False (with a tip) when the link refused the frame.
  bool send(const QByteArray& frame);
  void showAlertTipsWithTips(const QString& tips);
  void reload();

  std::shared_ptr<devices::DeviceModel> devModel_;
  std::shared_ptr<Link> link_;
  TimerStart timerStart_;
  std::vector<KeyModel> dataSource_;
  std::deque<uint16_t> userIDList_;
  uint16_t keyUserNum_ = 0;
  platform::TimerHandle timeOutTimer_;
  // Rows taken off for a delete not yet answered, with their guard timers.
  struct PendingDelete {
    KeyModel model;
    platform::TimerHandle guard;
  };
  std::vector<PendingDelete> pendingDeletes_;
  std::optional<KeyModel> modifyModel_;
  QString shownTips_;
  bool left_ = false;

  QWidget* headerView_ = nullptr;
  ui::ImageView* fingerprintView_ = nullptr;
  ui::Label* captionLabel_ = nullptr;
  ui::TableView* tableView_ = nullptr;
  ui::RefreshControl* refresh_ = nullptr;
  KeyBatteryView* battery_ = nullptr;
  ui::Button* addButton_ = nullptr;
  std::unique_ptr<AddKeyView> addKeyView_;
  std::unique_ptr<AddKeyView> alertTipsView_;
  QPointer<MyAlertView> myAlertView_;
};

}  // namespace lock_keys

#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "devices/device_list_requests.h"
#include "devices/device_model.h"
#include "link/connect_sever_manager_delegate.h"
#include "platform/ui/table_view.h"
#include "settings/device_settings_model.h"
#include "settings/recording_settings_view_controller.h"
#include "settings/set_alarm1_view_controller.h"
#include "settings/set_table_view_cell.h"
#include "ui_foundation/base_view_controller.h"

class MyIndicatorView;

namespace devlink {
class ConnectSeverManager;
}

namespace settings {

class TimeOuts;

// One device's settings: its name, alarm, recording, offline push, firmware and time zone for
// a device of the user's own, and the keys of an own lock; name and leave for a shared one. Reads
// from the device open a relay session each and wait 10 s for the reply, which opens the matching
// screen.
class SetViewController : public BaseViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public Set1TableViewCellDelegate,
                          public SetAlarmViewControllerDelegate,
                          public RecordingSettingsDelegate {
  Q_OBJECT

 public:
  enum Row {
    RowName = 0,
    RowEvents = 1,
    RowWifi = 2,
    RowPlaceholder = 3,
    RowAlarm = 4,
    RowRecord = 5,
    RowOfflinePush = 6,
    RowDelete = 7,
    RowFirmware = 8,
    RowLockKeys = 9,
    RowTimeZone = 10,
    RowCount = 11,
  };
  static constexpr int kReadTimeOutMs = 10000;
  // Where the device's own values for the record and firmware rows are: read as the screen
  // first shows, so that the rows never stand empty until each one was tapped.
  enum class ValueRead { Idle, Loading, Done, Failed };

  // The time-outs the screens it opens get.
  std::shared_ptr<TimeOuts> timeOuts() const { return timeOuts_; }

  explicit SetViewController(std::shared_ptr<devlink::ConnectSeverManager> link = nullptr,
                             std::shared_ptr<TimeOuts> timeOuts = nullptr);
  ~SetViewController() override;

  void setDeviceModel(const devices::DeviceModelPtr& model);
  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  // The device list's `deleteDeviceSuccessWithUid`.
  void setDelegate(std::function<void(const QString& uid)> deleteDeviceSuccessWithUid) {
    deleteDeviceSuccess_ = std::move(deleteDeviceSuccessWithUid);
  }
  DeviceSettingsModel& settingsModel() { return settingsModel_; }
  ui::TableView* setTableView() const { return setTableView_; }
  // The row's cell while it is on screen.
  ui::TableViewCell* cellAt(int row) const;
  int cmdType() const { return cmdType_; }
  ValueRead recordRead() const { return recordRead_; }
  ValueRead firmwareRead() const { return firmwareRead_; }
  // The owner of the row values' time-out among the screen's time-outs.
  const void* valueReadsTimeOut() const { return &recordRead_; }

  // Reads.
  void getAlarmInfoMethod();
  void getRecordInfoMethod();
  void getFirwareVersionMethod();
  // Opens the lock's keys once the relay session is up.
  void goToKeysManagerController();
  void modifyDeviceNameMethod();
  void gotoTimeZoneSettingController();
  // Delete or leave, after the user confirms.
  void deleteDeviceMethod();
  // The row's title as shown: the delete row of a shared device reads "Leave".
  QString rowTitle(int row) const;
  void confirmDelete();

  // Writes of the child screens over the session the read opened; the completion gets the
  // device's result once, on the main thread. False when nothing could be sent.
  bool setRecordModeWithMode(int mode, int duration, std::function<void(int)> completion) override;
  bool setAlarmSettingInfoWithModel(const AlarmSettingModelPtr& model,
                                    std::function<void(int)> completion) override;

  // The link's reports, on the main thread.
  void hadDisconnectToSeverWithErrorType(int type);

  static QString modeStr(int mode);

  // TableViewDataSource, TableViewDelegate
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath path) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;
  // Set1TableViewCellDelegate
  void clickSwitchButton(ui::Switch* button, int64_t index) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  class LinkEvents;
  std::shared_ptr<SetViewController> self();
  void takeLink();
  void push(const std::shared_ptr<ui::ViewController>& screen);
  void connectFor(int action);
  void connected();
  void received(int type, const QByteArray& payload);
  void readRowValues();
  bool rowValuesLoading() const;
  // The row values still loading did not come; their rows keep any text they had.
  void failRowReads();
  static QString rowValue(const QString& text, ValueRead read);
  // A 107 or 111: the row's text, and the screen it opens when `open`.
  void recordReply(const QByteArray& payload, bool open);
  void firmwareReply(const QByteArray& payload, bool open);
  void updateTimeOutTimer();
  void endWait();
  void showSwitchRow(int row);
  void deleteReply(const std::optional<QByteArray>& data, bool json);
  MyIndicatorView* myIndicatorView();
  bool inNavigationStack() const;

  std::shared_ptr<devlink::ConnectSeverManager> link_;
  std::shared_ptr<TimeOuts> timeOuts_;
  std::shared_ptr<LinkEvents> linkEvents_;
  int connectState_ = 0;
  int cmdType_ = 0;
  // A tapped read waits for its reply, which opens its screen.
  bool tapWaiting_ = false;
  ValueRead recordRead_ = ValueRead::Idle;
  ValueRead firmwareRead_ = ValueRead::Idle;
  bool sessionOpened_ = false;
  devices::DeviceModelPtr deviceModel_;
  std::function<void(const QString&)> deleteDeviceSuccess_;
  QStringList titleArr_;
  ui::TableView* setTableView_ = nullptr;
  QPointer<MyIndicatorView> myIndicatorView_;
  QString selectTitle_;
  std::function<void(int)> resultBlock_;
  DeviceSettingsModel settingsModel_;
  devices::DeviceListRequests requests_;
};

}  // namespace settings

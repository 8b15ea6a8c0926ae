#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "account/cloud_reply.h"
#include "devices/device_model.h"
#include "platform/ui/table_view.h"
#include "settings/tz_setting_tableview_cells.h"
#include "ui_foundation/base_view_controller.h"

class TipsAlertView;

namespace devlink {
class ConnectSeverManager;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class Switch;
}  // namespace ui

namespace settings {

class TimeOuts;

// How one device keeps its clock: following the phone's zone or a zone from the list. Save
// writes the cloud's record first, then tells the device (132) and waits 5 s for its 133.
class TimeZoneSettingViewController : public BaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public TZSettingSwitchTableviewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kReplyTimeOutMs = 5000;

  explicit TimeZoneSettingViewController(
      std::shared_ptr<devlink::ConnectSeverManager> link = nullptr,
      std::shared_ptr<TimeOuts> timeOuts = nullptr);
  ~TimeZoneSettingViewController() override;

  void setDevModel(const devices::DeviceModelPtr& model) { devModel_ = model; }
  const devices::DeviceModelPtr& devModel() const { return devModel_; }
  void setTimezoneBlock(std::function<void(const QString&)> block) {
    timezoneBlock_ = std::move(block);
  }

  void clickRightButton();
  void setTimeZoneWithSwitch(ui::Switch* button);
  static QByteArray timeZoneBody(const QString& uid, qint64 timeZone, bool synchro);
  // The zone row's text for `device`, none when its record names no zone: the phone's zone
  // (`local`) for a device that follows it, else the zone picked, else the record's.
  static std::optional<QString> zoneText(const devices::DeviceModel& device, const QString& local);
  // The abbreviation of the phone's zone now.
  static QString localAbbreviation();
  // The cloud's answer to a save: the zone stored; refused or not had (the user is told); or
  // an answer that says nothing readable (a page, an empty body).
  enum class SaveAnswer { Stored, Refused, Unreadable };
  static SaveAnswer saveAnswerOf(const account::CloudReply& reply);

  const QString& localTimeZoneString() const { return localTimeZoneString_; }
  qint64 loaclTimeZone() const { return loaclTimeZone_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::Button* saveButton() const { return saveButton_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  TipsAlertView* tipsAlertView();
  // The relay reported the session up; tests wait for it before saving.
  bool linkUp() const { return linkUp_; }
  // Waiting for the device's 133.
  bool waitingForDevice() const { return waiting_; }

  // TableViewDataSource, TableViewDelegate
  int numberOfRows(ui::TableView*, int) override { return 2; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 44; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;
  // TZSettingSwitchTableviewCellDelegate
  void clickSwitchButtonWithButton(ui::Switch* button) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class LinkEvents;
  std::shared_ptr<TimeZoneSettingViewController> self();
  void getLocalTimeZone();
  void cloudReplied(const account::CloudReply& reply, std::optional<bool> switchOn);
  void setDeviceTimeZone();
  // Saved: the shared record and the settings row take the edited zone.
  void commitZone();
  void received(int type);
  void alertNetworkAnomaly();
  void endWait();
  void showTipsWithTips(const QString& text, std::function<void()> completion);
  void pop();

  std::shared_ptr<devlink::ConnectSeverManager> link_;
  std::shared_ptr<TimeOuts> timeOuts_;
  std::shared_ptr<LinkEvents> linkEvents_;
  std::function<void(const QString&)> timezoneBlock_;
  devices::DeviceModelPtr devModel_;
  ui::TableView* tableView_ = nullptr;
  QString localTimeZoneString_;
  qint64 loaclTimeZone_ = 0;
  QPointer<TipsAlertView> tipsAlertView_;
  // The zone being edited: the shared record and the settings row take it once the cloud has.
  devices::DeviceModelPtr tempModel_;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
  bool linkUp_ = false;
  bool waiting_ = false;
};

}  // namespace settings

/*
 * Runs the settings screen of one device: it lists the rows, reads some of their values over the
 * device link and opens the screen behind a tapped row. Quiet reads for the record and firmware
 * rows (recordRead_, firmwareRead_) share the link with one tapped read (cmdType_, tapWaiting_).
 * Each kind opens a session, connected() sends the commands, and received() sorts the replies,
 * fills settingsModel_ and pushes the next screen. setDeviceModel() has to come before the view
 * appears, because the row code uses deviceModel_ unchecked. Deleting or leaving a device goes
 * through the cloud API instead.
 */
#include "settings/set_view_controller.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/path_segment.h"
#include "devices/device_list_view_model.h"
#include "link/connect_sever_manager.h"
#include "lock_keys/open_keys_manager.h"
#include "onboarding/first_config_view_controller.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/switch.h"
#include "platform/user_defaults.h"
#include "settings/device_name_view_controller.h"
#include "settings/settings_payloads.h"
#include "settings/settings_screen_support.h"
#include "settings/system1_update_view_controller.h"
#include "settings/time_outs.h"
#include "settings/time_zone_setting_view_controller.h"
#include "ui_foundation/my_indicator_view.h"
#include "ui_foundation/un_done_view_controller.h"
#include "wire/command.h"

namespace settings {

// Takes the link's reports on its relay thread and hands them to the screen on main, bytes
// copied; the screen itself is never touched off main.
class SetViewController::LinkEvents : public devlink::ConnectSeverManagerDelegate {
 public:
  explicit LinkEvents(std::weak_ptr<SetViewController> screen) : screen_(std::move(screen)) {}

  void didConnectToSever() override {
    // The task carries its own copy of the weak pointer, so it depends neither on this relay
    // object nor on the screen still being alive when main gets to it.
    platform::MainQueue::async([screen = screen_] {
      if (auto s = screen.lock()) s->connected();
    });
  }
  void hadDisconnectToSeverWithErrorType(int type) override {
    platform::MainQueue::async([screen = screen_, type] {
      if (auto s = screen.lock()) s->hadDisconnectToSeverWithErrorType(type);
    });
  }
  void didRevData(const uint8_t* data, int len, int type) override {
    // A negative length is raised to 0, because QByteArray takes a negative size as a request to
    // read up to the next zero byte.
    QByteArray copy(reinterpret_cast<const char*>(data), std::max(len, 0));
    platform::MainQueue::async([screen = screen_, type, copy] {
      if (auto s = screen.lock()) s->received(type, copy);
    });
  }

 private:
  const std::weak_ptr<SetViewController> screen_;
};

SetViewController::SetViewController(std::shared_ptr<devlink::ConnectSeverManager> link,
                                     std::shared_ptr<TimeOuts> timeOuts)
    : link_(link ? std::move(link) : devlink::ConnectSeverManager::shareManager()),
      timeOuts_(timeOuts ? std::move(timeOuts) : TimeOuts::shared()) {
  // A key's position is its row number, so the order here has to match the Row constants. The
  // eleven entries also set the number of rows.
  for (const char* key : {"SetgingViewLanguage3", "SetgingViewLanguage9", "SetgingViewLanguage10",
                          "SetgingViewLanguage11", "SetgingViewLanguage6", "SetgingViewLanguage7",
                          "SetgingViewLanguage8", "SetgingViewLanguage4", "SetgingViewLanguage5",
                          "SetgingViewLanguage28", "SetgingViewLanguage32"})
    titleArr_.append(platform::Strings::get(key));
}

SetViewController::~SetViewController() {
  timeOuts_->cancel(this);
  timeOuts_->cancel(valueReadsTimeOut());
  // The indicator is created without a parent being passed in, so the screen deletes it itself.
  // The pointer is tested rather than myIndicatorView() called, which would create one just to
  // stop it.
  if (myIndicatorView_) {
    myIndicatorView_->stopAnimating();
    delete myIndicatorView_.data();
  }
}

std::shared_ptr<SetViewController> SetViewController::self() {
  // Works only while a shared_ptr owns the screen; in the constructor or destructor
  // shared_from_this() would throw.
  return std::static_pointer_cast<SetViewController>(shared_from_this());
}

void SetViewController::setDeviceModel(const devices::DeviceModelPtr& model) {
  deviceModel_ = model;
  // Loads the texts that viewWillDisappear() stored, so rows can show the last known values before
  // the device answers.
  settingsModel_ = DeviceSettingsModel::modelFromUserdefault(model->uuid);
  // The device list's record holds the zone the cloud has now; the stored text may be older.
  if (auto zone = TimeZoneSettingViewController::zoneText(
          *model, TimeZoneSettingViewController::localAbbreviation()))
    settingsModel_.timezone = *zone;
}

MyIndicatorView* SetViewController::myIndicatorView() {
  if (!myIndicatorView_) myIndicatorView_ = new MyIndicatorView;
  return myIndicatorView_;
}

ui::TableViewCell* SetViewController::cellAt(int row) const {
  return setTableView_ ? setTableView_->cellForRow({0, row}) : nullptr;
}

void SetViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("SetgingViewLanguage1"));
  setTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, view());
  setTableView_->setDataSource(this);
  setTableView_->setDelegate(this);
  setTableView_->setSeparatorsShown(false);
  setTableView_->setSectionHeaderHeight(0);
  setTableView_->setSectionFooterHeight(0);
  // cellForRow() casts a dequeued cell by its identifier without a check, so each identifier must
  // stay tied to its own cell class.
  setTableView_->registerCell(SetTableViewCell::getString(), [] { return new SetTableViewCell; });
  setTableView_->registerCell(Set1TableViewCell::getString(), [] { return new Set1TableViewCell; });
  setTableView_->setGeometry(view()->rect());
}

void SetViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The order matters: the link's reports are claimed before readRowValues() opens a session, and
  // the table is reloaded after it so that the rows already show their loading state.
  takeLink();
  readRowValues();
  if (setTableView_) {
    setTableView_->setGeometry(view()->rect());
    setTableView_->reloadData();
  }
  // A lock's key row comes and goes with the capability the cloud reports.
  requests_.getDeviceStateWithModel(deviceModel_,
                                    [weak = std::weak_ptr<SetViewController>(self())] {
                                      if (auto s = weak.lock(); s && s->setTableView_)
                                        s->setTableView_->reloadData();
                                    });
}

void SetViewController::takeLink() {
  // One relay serves the screen for its whole life. It holds the screen weakly, so the two do not
  // keep each other alive.
  if (!linkEvents_) linkEvents_ = std::make_shared<LinkEvents>(self());
  link_->setDelegate(linkEvents_);
}

void SetViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  link_->setDelegate({});
  // Out of view no reply reaches the screen: what was asked is asked again as it comes back.
  tapWaiting_ = false;
  timeOuts_->cancel(valueReadsTimeOut());
  // Only reads under way are reset. Done stays, so that value is not fetched again by this screen,
  // and a Failed read is retried by readRowValues() anyway.
  for (ValueRead* read : {&recordRead_, &firmwareRead_})
    if (*read == ValueRead::Loading) *read = ValueRead::Idle;
  DeviceSettingsModel::saveModelToUserdefault(settingsModel_);
}

// Tells a screen that is merely covered by another from one that was removed: a covered screen is
// still in the stack. Without a navigation controller it counts as removed.
bool SetViewController::inNavigationStack() const {
  const ui::NavigationController* nav = navigationController();
  if (!nav) return false;
  for (const auto& screen : nav->viewControllers())
    if (screen.get() == this) return true;
  return false;
}

void SetViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  if (inNavigationStack()) return;
  // Gone for good: no tip of a read may show over the list, and the read's session ends here.
  timeOuts_->cancel(this);
  timeOuts_->cancel(valueReadsTimeOut());
  if (myIndicatorView_) myIndicatorView_->stopAnimating();
  // Closes only a session that this screen opened. A covered screen has returned above and keeps
  // it, since writes asked for by the recording or alarm screen go out through this object's
  // link_.
  if (sessionOpened_) {
    link_->disConnectSeverWithSocketFd(0);
    sessionOpened_ = false;
  }
}

int SetViewController::numberOfRows(ui::TableView*, int) { return int(titleArr_.size()); }

// Rows that do not apply get height 0 instead of being left out, so a row number stays a valid
// index into titleArr_ for every device. A shared device shows just its name and the delete row,
// 88 in all.
int SetViewController::heightForRow(ui::TableView*, ui::IndexPath path) {
  const int row = path.row;
  if (deviceModel_->isShare) return row == RowName || row == RowDelete ? 44 : 0;
  // The only way to a lock's keys; no other device has any.
  if (row == RowLockKeys) return deviceModel_->isLock ? 44 : 0;
  return row == RowEvents || row == RowPlaceholder ? 0 : 44;
}

QString SetViewController::rowTitle(int row) const {
  // Someone else's device is not deleted, it is left.
  if (row == RowDelete && deviceModel_->isShare)
    return platform::Strings::get("SetgingViewLanguage37");
  return row < titleArr_.size() ? titleArr_[row] : QString();
}

ui::TableViewCell* SetViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  const int row = path.row;
  const QString title = rowTitle(row);
  if (row == RowOfflinePush || (row == RowAlarm && deviceModel_->isShare)) {
    auto* cell =
        static_cast<Set1TableViewCell*>(table->dequeueReusableCell(Set1TableViewCell::getString()));
    cell->refreshUIWihtTitle(title,
                             row == RowAlarm ? deviceModel_->is_Push : deviceModel_->offlinePush);
    cell->setDelegate(std::static_pointer_cast<Set1TableViewCellDelegate>(self()));
    // The row number serves as the index; clickSwitchButton() gets it back and tells the switches
    // apart by it.
    cell->setIndex(row);
    return cell;
  }
  auto* cell =
      static_cast<SetTableViewCell*>(table->dequeueReusableCell(SetTableViewCell::getString()));
  cell->refreshUIWihtTitle(title);
  switch (row) {
    case RowName:
      cell->setContent(deviceModel_->name);
      break;
    case RowWifi:
      cell->setContent(deviceModel_->wifiName);
      break;
    case RowAlarm:
      cell->setContent(QString(""));
      break;
    case RowRecord:
      cell->setContent(rowValue(settingsModel_.recSettings, recordRead_));
      break;
    case RowFirmware:
      cell->setContent(rowValue(settingsModel_.firmwareVersion, firmwareRead_));
      break;
    case RowTimeZone:
      cell->setContent(settingsModel_.timezone);
      break;
    default:
      // A reused cell still carries the text of its former row, so rows without a value have to
      // clear it.
      cell->setContent(QString());
      break;
  }
  return cell;
}

void SetViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  const int row = path.row;
  // Kept because the next screen may open only once the device has replied, and the alarm and
  // firmware screens take this text as their title.
  selectTitle_ = rowTitle(row);
  switch (row) {
    case RowName:
      modifyDeviceNameMethod();
      break;
    case RowWifi: {
      auto screen = std::make_shared<onboarding::FirstConfigViewController>();
      screen->setIsAddDevice(false);
      screen->setDeviceModel(deviceModel_);
      push(screen);
      break;
    }
    case RowPlaceholder:
      push(std::make_shared<UNDoneViewController>());
      break;
    case RowAlarm:
      if (!deviceModel_->isShare) getAlarmInfoMethod();
      break;
    case RowRecord:
      getRecordInfoMethod();
      break;
    case RowDelete:
      deleteDeviceMethod();
      break;
    case RowFirmware:
      getFirwareVersionMethod();
      break;
    case RowLockKeys:
      goToKeysManagerController();
      break;
    case RowTimeZone:
      gotoTimeZoneSettingController();
      break;
    default:
      break;
  }
}

void SetViewController::push(const std::shared_ptr<ui::ViewController>& screen) {
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void SetViewController::modifyDeviceNameMethod() {
  auto screen = std::make_shared<DeviceNameViewController>();
  screen->setDevModel(deviceModel_);
  push(screen);
}

void SetViewController::gotoTimeZoneSettingController() {
  auto screen = std::make_shared<TimeZoneSettingViewController>(link_, timeOuts_);
  screen->setDevModel(deviceModel_);
  // The new text goes into settingsModel_ alone. The row shows it when viewWillAppear() reloads
  // the table, and the next viewWillDisappear() stores it.
  screen->setTimezoneBlock([weak = std::weak_ptr<SetViewController>(self())](const QString& text) {
    if (auto s = weak.lock()) s->settingsModel_.timezone = text;
  });
  push(screen);
}

void SetViewController::clickSwitchButton(ui::Switch* button, int64_t index) {
  const bool on = button->isOn();
  const int row = int(index);
  // The result flag is ignored: after a success or a failure alike, the switch is set from the
  // record, so it ends up agreeing with the record and not with the tap. The weak pointer covers a
  // screen closed before the answer.
  auto show = [weak = std::weak_ptr<SetViewController>(self()), row](bool) {
    if (auto s = weak.lock()) s->showSwitchRow(row);
  };
  if (row == RowOfflinePush) {
    requests_.setOfflinePushWithSwithButton(on, deviceModel_, show);
  } else if (row == RowAlarm) {
    if (deviceModel_->isShare)
      requests_.setBeShareAlarmPushWithSwitchButton(on, deviceModel_, show);
    else
      requests_.setalarmPushWithSwithButton(on, deviceModel_, show);
  }
}

// The switch shows what the record holds once its last write ended.
void SetViewController::showSwitchRow(int row) {
  // The cast gives null when there is no cell, and also for the alarm row of an owned device,
  // which is a SetTableViewCell without a switch.
  if (auto* cell = dynamic_cast<Set1TableViewCell*>(cellAt(row)))
    cell->switchButton()->setOn(row == RowAlarm ? deviceModel_->is_Push
                                                : deviceModel_->offlinePush);
}

// This tap and the next two only name a command. connectFor() opens the session, connected() sends
// the command, and received() opens the screen when the reply arrives.
void SetViewController::getAlarmInfoMethod() { connectFor(devlink::CommandCodeGetAlarmSetting); }

void SetViewController::getRecordInfoMethod() { connectFor(devlink::CommandCodeGetRecordSetting); }

void SetViewController::getFirwareVersionMethod() {
  connectFor(devlink::CommandCodeGetFirmwareVersion);
}

// This code is never sent from here: connected() takes it as the sign to open the key screen as
// soon as the session is up.
void SetViewController::goToKeysManagerController() { connectFor(devlink::CommandCodeLockPackage); }

QString SetViewController::rowValue(const QString& text, ValueRead read) {
  // A known text wins over the state of the read, so a stored version stays on show during a new
  // read and even after it fails. The loading and unavailable texts appear only where nothing is
  // known yet.
  if (!text.isEmpty()) return text;
  if (read == ValueRead::Loading) return platform::Strings::get("SettingsValueLoading");
  if (read == ValueRead::Failed) return platform::Strings::get("SettingsValueUnavailable");
  return text;
}

bool SetViewController::rowValuesLoading() const {
  return recordRead_ == ValueRead::Loading || firmwareRead_ == ValueRead::Loading;
}

void SetViewController::readRowValues() {
  if (deviceModel_->isShare) return;
  bool asked = false;
  for (ValueRead* read : {&recordRead_, &firmwareRead_}) {
    // Idle and Failed reads both start again here; if both values are Done, no session is opened
    // at all.
    if (*read == ValueRead::Done) continue;
    *read = ValueRead::Loading;
    asked = true;
  }
  if (!asked) return;
  if (link_->connectSeverWithDevUid(deviceModel_->uuid.toStdString(),
                                    deviceModel_->deviceAccessToken.toStdString(), false) < 0) {
    // The reads were marked Loading before connecting, which is what lets failRowReads() find them
    // and turn them to Failed.
    failRowReads();
    return;
  }
  sessionOpened_ = true;
  // The row reads have a timer key of their own, apart from the tapped read's key (this), so
  // either wait can end without stopping the other's timer. One timer covers both values.
  timeOuts_->start(valueReadsTimeOut(), kReadTimeOutMs,
                   [weak = std::weak_ptr<SetViewController>(self())] {
                     if (auto s = weak.lock()) s->failRowReads();
                   });
}

void SetViewController::failRowReads() {
  timeOuts_->cancel(valueReadsTimeOut());
  // With nothing loading there is no state to change, and the table is spared a reload.
  if (!rowValuesLoading()) return;
  for (ValueRead* read : {&recordRead_, &firmwareRead_})
    if (*read == ValueRead::Loading) *read = ValueRead::Failed;
  if (setTableView_) setTableView_->reloadData();
}

void SetViewController::connectFor(int action) {
  myIndicatorView()->startAnimating();
  // The action is recorded before the link is opened, because connected() decides from cmdType_
  // and tapWaiting_ what to send. takeLink() is called again since received() gives up the
  // delegate after the reply to a write.
  cmdType_ = action;
  tapWaiting_ = true;
  connectState_ = -1;
  takeLink();
  connectState_ = link_->connectSeverWithDevUid(
      deviceModel_->uuid.toStdString(), deviceModel_->deviceAccessToken.toStdString(), false);
  // A negative result means no session, so no report will end this wait: the flag and the
  // indicator are taken back here, before any timer is started.
  if (connectState_ < 0) {
    tapWaiting_ = false;
    myIndicatorView()->stopAnimating();
    SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage27"));
    return;
  }
  sessionOpened_ = true;
  timeOuts_->start(this, kReadTimeOutMs, [weak = std::weak_ptr<SetViewController>(self())] {
    if (auto s = weak.lock()) s->updateTimeOutTimer();
  });
}

void SetViewController::connected() {
  // The rows' values ride on whichever session the screen opened last, ahead of a tapped read;
  // a tapped read of the same value answers for its row too.
  const auto asks = [&](int cmd) { return tapWaiting_ && cmdType_ == cmd; };
  // Skipping the tapped command keeps it from going out twice. If the record row is tapped while
  // both values are loading, the firmware command is sent here and the record command once, in the
  // switch below.
  if (recordRead_ == ValueRead::Loading && !asks(devlink::CommandCodeGetRecordSetting))
    link_->sendDataWithCmd(devlink::CommandCodeGetRecordSetting, {});
  if (firmwareRead_ == ValueRead::Loading && !asks(devlink::CommandCodeGetFirmwareVersion))
    link_->sendDataWithCmd(devlink::CommandCodeGetFirmwareVersion, {});
  if (!tapWaiting_) return;
  switch (cmdType_) {
    case devlink::CommandCodeGetAlarmSetting:
    case devlink::CommandCodeGetRecordSetting:
    case devlink::CommandCodeGetFirmwareVersion:
      link_->sendDataWithCmd(cmdType_, {});
      break;
    case devlink::CommandCodeLockPackage:
      // No command follows for this action, so no reply would end the wait; it ends here before
      // the key screen opens.
      tapWaiting_ = false;
      endWait();
      if (auto* nav = navigationController()) lock_keys::openKeysManager(*nav, deviceModel_);
      break;
    default:
      break;
  }
}

void SetViewController::updateTimeOutTimer() {
  myIndicatorView()->stopAnimating();
  SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage26"));
}

// Ends the visible wait and its timer but leaves tapWaiting_ alone, because
// hadDisconnectToSeverWithErrorType() still needs that flag after this call.
void SetViewController::endWait() {
  if (myIndicatorView_) myIndicatorView_->stopAnimating();
  timeOuts_->cancel(this);
}

void SetViewController::hadDisconnectToSeverWithErrorType(int type) {
  endWait();
  // The rows' own reads fail quietly: the user asked for nothing.
  const bool rowsOnly = rowValuesLoading() && !tapWaiting_;
  // Has to follow the line that sets rowsOnly: it turns Loading into Failed, after which
  // rowValuesLoading() is false and a quiet failure would bring up a tip.
  failRowReads();
  if (rowsOnly) return;
  // The text for types without a case of their own, -1 for example. Type -4 shows no tip, though
  // its wait and row reads have been ended above like the others.
  const char* key = "SetgingViewLanguage22";
  switch (type) {
    case -6:
      key = "SetgingViewLanguage25";
      break;
    case -5:
      key = "SetgingViewLanguage21";
      break;
    case -4:
      return;
    case -3:
      key = "SetgingViewLanguage24";
      break;
    case -2:
      key = "SetgingViewLanguage23";
      break;
    case 23:
    case 27:
      key = "SetgingViewLanguage27";
      break;
    default:
      break;
  }
  SettingsScreenSupport::showTipsWithString(platform::Strings::get(key));
}

// Mode 3 has its own text and every other value shares the second one. Callers append the duration
// where there is one.
QString SetViewController::modeStr(int mode) {
  return platform::Strings::get(mode == 3 ? "SetgingViewLanguage31" : "SetgingViewLanguage30");
}

void SetViewController::received(int type, const QByteArray& payload) {
  // Relies on a reply's code being its command's code plus one. If the alarm row was tapped while
  // the record row is loading, a record reply gives forTap false and forRow true, so the indicator
  // stays until the alarm reply.
  const bool forTap = tapWaiting_ && type == cmdType_ + 1;
  const bool forRow =
      (type == devlink::CommandCodeGetRecordSettingReply && recordRead_ == ValueRead::Loading) ||
      (type == devlink::CommandCodeGetFirmwareVersionReply && firmwareRead_ == ValueRead::Loading);
  // A row's value does not end the wait of a tapped read for another one.
  if (forTap || !forRow || !tapWaiting_) endWait();
  if (forTap) tapWaiting_ = false;
  switch (type) {
    case devlink::CommandCodeGetAlarmSettingReply: {
      const auto alarm = AlarmSetting_t::decode(payload);
      if (!alarm) {
        SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage22"));
        return;
      }
      auto screen = std::make_shared<SetAlarm1ViewController>(timeOuts_);
      screen->setDeviceModel(deviceModel_);
      screen->setTitleName(selectTitle_);
      screen->setAlarmSettingModel(AlarmSettingModel::fromSetting(*alarm));
      screen->setDelegate(std::static_pointer_cast<SetAlarmViewControllerDelegate>(self()));
      if (auto* nav = navigationController()) nav->pushViewController(screen, true);
      break;
    }
    case devlink::CommandCodeSetAlarmSettingReply:
    case devlink::CommandCodeSetRecordModeReply:
    case devlink::CommandCodeSetRecordSettingReply: {
      // The delegate is dropped before the completion runs. The other way round, a completion that
      // starts another write would lose the reports it had just claimed through takeLink().
      link_->setDelegate({});
      const int result = CmdResult_t::decodeSigned(payload);
      // The block is moved out before it is called, so it runs once, and a new block stored by the
      // completion itself is not wiped afterwards.
      if (auto done = std::exchange(resultBlock_, nullptr)) done(result);
      break;
    }
    // A reply that only a row asked for fills the row and opens nothing.
    case devlink::CommandCodeGetRecordSettingReply:
      // The screen opens for a tap, or when the row was not waiting either. For a row's quiet read
      // forTap is false and forRow true, so open is false and only the text changes.
      recordReply(payload, forTap || !forRow);
      break;
    case devlink::CommandCodeGetFirmwareVersionReply:
      firmwareReply(payload, forTap || !forRow);
      break;
    default:
      break;
  }
  // While one of the two values is still loading, the shared timer keeps running for it.
  if (!rowValuesLoading()) timeOuts_->cancel(valueReadsTimeOut());
  if (setTableView_) setTableView_->reloadData();
}

void SetViewController::recordReply(const QByteArray& payload, bool open) {
  const auto record = RecordSetting_t::decode(payload);
  if (!record) {
    // Only a pending read becomes Failed; an unreadable reply that comes after a good one leaves
    // Done and the text as they are.
    if (recordRead_ == ValueRead::Loading) recordRead_ = ValueRead::Failed;
    if (open)
      SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage22"));
    return;
  }
  QString text = modeStr(record->mode);
  const QStringList durations = RecordingSettingsViewController::selectDurationStrArr();
  const int i = RecordingSettingsViewController::currentIndexOf(record->duration);
  // Only mode 2 shows a duration, as mode text followed by the duration in brackets. The index is
  // negative when the duration is not in the list, and the test keeps it from being used on
  // durations.
  if (record->mode == 2 && i >= 0) text = QString("%1(%2)").arg(text, durations[i]);
  settingsModel_.recSettings = text;
  recordRead_ = ValueRead::Done;
  if (!open) return;
  auto screen = std::make_shared<RecordingSettingsViewController>(timeOuts_);
  screen->setDelagate(std::static_pointer_cast<RecordingSettingsDelegate>(self()));
  screen->setCurrentMode(record->mode);
  screen->setCurrentDuration(record->duration);
  // Rebuilds the row's text in the same form from what the recording screen reports. recordRead_
  // stays Done, so the device is not asked again and this text is what the row keeps.
  screen->setUpdateNewModeBlock([weak = std::weak_ptr<SetViewController>(self())](
                                    int mode, const std::optional<QString>& duration) {
    auto s = weak.lock();
    if (!s) return;
    s->settingsModel_.recSettings =
        duration ? QString("%1(%2)").arg(modeStr(mode), *duration) : modeStr(mode);
  });
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void SetViewController::firmwareReply(const QByteArray& payload, bool open) {
  const auto versions = FirmwareVersion_t::decode(payload);
  if (!versions) {
    if (firmwareRead_ == ValueRead::Loading) firmwareRead_ = ValueRead::Failed;
    if (open)
      SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage22"));
    return;
  }
  auto model = std::make_shared<FirmwareVersionModel>();
  model->setVersion(versions->newVersion);
  model->setOldVersion(versions->version);
  // The names cross over: the reply's version became the model's oldVersion, which the row shows,
  // while its newVersion is the model's version, meant for the update screen.
  settingsModel_.firmwareVersion = model->oldVersion;
  firmwareRead_ = ValueRead::Done;
  if (!open) return;
  auto screen = std::make_shared<System1UpdateViewController>();
  screen->setTitleName(selectTitle_);
  screen->setDevModel(deviceModel_);
  screen->setFirmWareVersionModel(model);
  // Puts the version reported by the update screen into the row's text, since firmwareRead_ is
  // Done and no new read would fetch it.
  screen->setComplitionBlock(
      [weak = std::weak_ptr<SetViewController>(self())](const QString& version) {
        if (auto s = weak.lock()) s->settingsModel_.firmwareVersion = version;
      });
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

bool SetViewController::setRecordModeWithMode(int mode, int duration,
                                              std::function<void(int)> completion) {
  // There is room for one completion, so a second write started before the first reply replaces
  // the first one's. The return value tells only whether the command was sent; the device's own
  // result reaches the completion through received().
  resultBlock_ = std::move(completion);
  takeLink();
  int sent;
  // Without a duration a different, mode-only command is used, so no placeholder value is sent to
  // the device as if it were a length.
  if (duration == RecordSetting_t::kNoDuration) {
    const QByteArray byte = RecordSetting_t::encodeModeOnly(mode);
    // The span only points into byte, which is why the encoded data sits in a named variable that
    // lives until the call returns.
    sent = link_->sendDataWithCmd(
        devlink::CommandCodeSetRecordMode,
        std::span(reinterpret_cast<const uint8_t*>(byte.constData()), size_t(byte.size())));
  } else {
    const auto bytes = RecordSetting_t{.mode = mode, .duration = duration}.encode();
    sent = link_->sendDataWithCmd(devlink::CommandCodeSetRecordSetting, bytes);
  }
  return sent == 0;
}

bool SetViewController::setAlarmSettingInfoWithModel(const AlarmSettingModelPtr& model,
                                                     std::function<void(int)> completion) {
  // Follows the same steps as the recording write: store the completion, claim the reports, then
  // send, so the reply finds both in place.
  resultBlock_ = std::move(completion);
  takeLink();
  const auto bytes = model->toSetting().encode();
  return link_->sendDataWithCmd(devlink::CommandCodeSetAlarmSetting, bytes) == 0;
}

void SetViewController::deleteDeviceMethod() {
  // An owned device is deleted and a shared one is left. Both take the same path from here on and
  // differ in their texts and, in confirmDelete(), in the address.
  const bool leave = deviceModel_->isShare;
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get(leave ? "SetgingViewLanguage38" : "SetgingViewLanguage14"),
      platform::Strings::get(leave ? "SetgingViewLanguage39" : "SetgingViewLanguage15"));
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage12"), ui::AlertAction::Style::Cancel, {}});
  alert->addAction({platform::Strings::get("ConfigViewLanguage1"), ui::AlertAction::Style::Default,
                    [weak = std::weak_ptr<SetViewController>(self())] {
                      if (auto s = weak.lock()) s->confirmDelete();
                    }});
  presentViewController(alert, true);
}

void SetViewController::confirmDelete() {
  // Without a session nothing can be sent; the indicator would lock the window for good.
  const auto token = devices::userToken();
  if (!token) {
    SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage20"));
    return;
  }
  // All 64 bits of the record id go into the path.
  std::optional<QString> url =
      account::CloudAPIBaseURL() + "/user/device/" + QString::number(deviceModel_->device_id);
  // An owned device is addressed by its record id, so id 42 ends in /user/device/42, but a share
  // is addressed by the device's uid. If the uid cannot form a path segment, url becomes empty and
  // nothing is sent.
  if (deviceModel_->isShare) {
    const auto uid = account::pathSegment(deviceModel_->uuid);
    url = uid ? std::optional(account::CloudAPIBaseURL() + "/app/device/share/" + *uid)
              : std::nullopt;
  }
  if (!url) {
    DLOG("delete device: the uid names no request path");
    SettingsScreenSupport::showTipsWithString(platform::Strings::get("SetgingViewLanguage20"));
    return;
  }
  // Started only after the last early return, because those paths do not stop it; from here on the
  // reply handler does.
  myIndicatorView()->startAnimating();
  account::MyHttpManneger::shareManneger().deleteHttpsRequestWithUrl(
      *url, token,
      [weak = std::weak_ptr<SetViewController>(self())](
          const std::optional<QByteArray>& data,
          const std::optional<account::HttpUrlResponse>& response,
          const std::optional<account::HttpError>& error) {
        const bool json = account::CloudStatusReply::is(response);
        if (error) DLOG("delete device error %s", qPrintable(error->text));
        // The reply's parts are copied into the task, since the handler's arguments are references
        // and the task runs later. Of the response only the json flag is needed.
        platform::MainQueue::async([weak, data, json, failed = error.has_value()] {
          auto s = weak.lock();
          if (!s) return;
          // Stopped before the error test, so a failed request releases the indicator as well.
          if (s->myIndicatorView_) s->myIndicatorView_->stopAnimating();
          if (failed) return;
          s->deleteReply(data, json);
        });
      });
}

void SetViewController::deleteReply(const std::optional<QByteArray>& data, bool json) {
  if (!json) return;
  const auto message = account::CloudStatusReply::message(data);
  // Anything but this exact word counts as a refusal: the device stays in the list and the screen
  // stays open.
  if (message != QLatin1String("success")) {
    SettingsScreenSupport::showTipsWithString(platform::Strings::get(
        deviceModel_->isShare ? "SetgingViewLanguage41" : "SetgingViewLanguage20"));
    return;
  }
  // The stored lock state goes together with an owned device; leaving a share does not touch it.
  if (!deviceModel_->isShare) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove(devices::DeviceListRequests::lockStateKey(deviceModel_->uuid));
    defaults.synchronize();
  }
  if (deleteDeviceSuccess_) deleteDeviceSuccess_(deviceModel_->uuid);
  // The list is told before the screen goes away. Popping may release the stack's hold on this
  // screen, but the reply handler's shared_ptr keeps it alive, so deviceModel_ can still be read
  // for the tip below.
  if (auto* nav = navigationController()) nav->popViewController(true);
  SettingsScreenSupport::showTipsWithString(platform::Strings::get(
      deviceModel_->isShare ? "SetgingViewLanguage40" : "SetgingViewLanguage19"));
}

}  // namespace settings

/*
 * Declares the controller that is at once the data source and delegate of the network table and
 * the delegate of both text fields. An attempt's progress lies in isConfiging_, countTimer_ and
 * pendingUid_, which the private provisioning methods change in turn. The form works on one
 * selected model, which is either created on demand or taken from the scan list. The getters only
 * expose state, apart from selectwifiInfoModel(), which may create the model.
 */
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "devices/device_model.h"
#include "onboarding/add_device_request.h"
#include "onboarding/config_indicator_view.h"
#include "onboarding/onboarding_config.h"
#include "onboarding/zb_wifi_info_model.h"
#include "platform/main_queue.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// Step 3: the Wi-Fi network the camera is to join. The machine's own network comes first; the
// camera's scan list opens in a panel from below. Next hands the credentials to the camera and
// waits up to a minute for its uid, then adds the camera to the account.
class ZbThirdBleConfigViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::TextFieldDelegate {
  Q_OBJECT
 public:
  // Counts ticks of config_.tickMs, so the wait lasts a minute only when a tick is 1000 ms.
  static constexpr int kCountdownSeconds = 60;
  // The longest texts the camera's fields take, in UTF-8 bytes.
  static constexpr int kMaxSsidBytes = 31;
  static constexpr int kMaxPasswordBytes = 15;

  ZbThirdBleConfigViewController();
  ~ZbThirdBleConfigViewController() override;

  const devices::DeviceModelPtr& deviceModel() const { return deviceModel_; }
  void setDeviceModel(devices::DeviceModelPtr model) { deviceModel_ = std::move(model); }

  QString appName() const { return appName_; }
  const ZbWifiInfoModelPtr& selectwifiInfoModel();
  const std::vector<ZbWifiInfoModelPtr>& dataSource() const { return dataSource_; }
  // Covers the whole attempt, including the add to the account, and is true for a repeated add as
  // well.
  bool isConfiging() const { return isConfiging_; }
  int timeOutCount() const { return timeOutCount_; }
  // True only while the camera's answer is awaited. It turns false when the uid arrives, although
  // isConfiging() still holds.
  bool isCounting() const { return countTimer_.active(); }
  bool isListOpen() const { return listOpen_; }
  // A camera's uid that still waits to be added (the add failed; Next sends it again).
  QString pendingUid() const { return pendingUid_; }

  ui::Label* deviceNameLabel() const { return deviceNameLabel_; }
  ui::TextField* ssidTF() const { return ssidTF_; }
  ui::TextField* passwordTF() const { return passwordTF_; }
  ui::Button* nextButton() const { return nextButton_; }
  ui::Button* wifiListButton() const { return wifiListButton_; }
  ui::Button* refreshButton() const { return refreshButton_; }
  QWidget* maskBackView() const { return maskBackView_; }
  QWidget* wifiListBackView() const { return wifiListBackView_; }
  ui::TableView* listTableView() const { return listTableView_; }
  ui::ActivityIndicatorView* searchIndicatorView() const { return searchIndicatorView_; }
  ConfigIndicatorView* indicatorView() const { return indicatorView_; }

  // Reading and saving both build the key here, as in "wifi_Home" for "Home". With another prefix,
  // passwords already stored would no longer be found.
  static QString passwordKey(const QString& ssid) { return "wifi_" + ssid; }
  // The text's UTF-8 length fits the camera's field.
  static bool fits(const QString& text, int maxBytes) { return text.toUtf8().size() <= maxBytes; }

  void clickWifiListButton();
  void clickRefreshButton();
  void clickTap();
  void clickNextButton();
  void textFieldChange(ui::TextField* field);

  // Taken straight from dataSource_, so every change to that list needs a reloadData() on the
  // table.
  int numberOfRows(ui::TableView*, int) override { return int(dataSource_.size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

  bool textFieldShouldReturn(ui::TextField* field) override;
  bool textFieldShouldBeginEditing(ui::TextField* field) override;
  void textFieldDidBeginEditing(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildViews();
  void setWifiListHeadView();
  void layoutViews();
  QRect panelRect(bool open) const;
  void showWifiList();
  void hideWifilist();
  void startSearching();
  void getSelectedWifiInfo();
  void saveSelectedWifiInfo();
  void startConfig();
  // Safe to call when nothing runs; the work itself is done later by resetNow().
  void stopConfig();
  void resetNow();
  void updateCountTimer();
  void addDeviceWithUid(const QString& uid);
  void dealAddAnswer(const QString& uid, const AddDeviceAnswer& answer);
  // Its button leaves for the device list, while that of showStayTips() keeps the user here.
  void showTips(const QString& message);
  void showStayTips(const QString& message);
  void showConfigSuccessTips();
  void showRefusedTips();
  void backToDeiveListViewController();
  void presentAlert(std::shared_ptr<ui::AlertController> alert);
  QString getCurrentWifiName() const;
  std::weak_ptr<ZbThirdBleConfigViewController> weakSelf();

  OnboardingConfig config_;
  devices::DeviceModelPtr deviceModel_;
  // The selected device type's name, shown when no device model has been set.
  QString appName_;
  // Null until first asked for, so read it through selectwifiInfoModel(). After a tap on a row it
  // points to the same object as the list.
  ZbWifiInfoModelPtr selectwifiInfoModel_;
  std::vector<ZbWifiInfoModelPtr> dataSource_;
  // While it is true, a lost Bluetooth link does not close the screen.
  bool isConfiging_ = false;
  int timeOutCount_ = 0;
  platform::TimerHandle countTimer_;
  // The field edited last. It is not reset when the edit ends, and it is null until a first edit
  // begins.
  ui::TextField* tmpTextField_ = nullptr;
  // Changes when a slide starts, not when it ends, so layoutViews() and the end of a closing slide
  // see the intended state.
  bool listOpen_ = false;
  // Not empty only after an add without a usable answer. Next then skips the form and the camera
  // and goes straight to the add.
  QString pendingUid_;
  static QString TextFeildTempText;

  // These pointers do not own their widgets, which belong to Qt's parent tree. They stay null
  // until viewDidLoad() has built the views.
  ui::Label* devNTitleLabel_ = nullptr;
  ui::Label* deviceNameLabel_ = nullptr;
  ui::Label* ssidTitleLabel_ = nullptr;
  ui::TextField* ssidTF_ = nullptr;
  ui::Label* passwordTitleLabel_ = nullptr;
  ui::TextField* passwordTF_ = nullptr;
  ui::Button* wifiListButton_ = nullptr;
  ui::ImageView* nextImageView_ = nullptr;
  ui::Label* desLabel_ = nullptr;
  ui::Button* nextButton_ = nullptr;
  QWidget* maskBackView_ = nullptr;
  QWidget* wifiListBackView_ = nullptr;
  QWidget* listHeader_ = nullptr;
  ui::Label* listTitleLabel_ = nullptr;
  ui::Button* refreshButton_ = nullptr;
  ui::TableView* listTableView_ = nullptr;
  ui::ActivityIndicatorView* searchIndicatorView_ = nullptr;
  ConfigIndicatorView* indicatorView_ = nullptr;
};

}  // namespace onboarding

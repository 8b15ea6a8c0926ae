#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "devices/device_list_requests.h"
#include "devices/device_model.h"
#include "platform/ui/animation.h"
#include "settings/alarm_setting_model.h"
#include "settings/data_picker_view.h"
#include "ui_foundation/base_view_controller.h"

class MyIndicatorView;

namespace ui {
class Button;
class Label;
class Slider;
class Switch;
}  // namespace ui

namespace settings {

class TimeOuts;

class SetAlarmViewControllerDelegate {
 public:
  virtual ~SetAlarmViewControllerDelegate() = default;
  // Sends the settings; `completion` gets the device's signed result once, on main. False when
  // nothing could be sent.
  virtual bool setAlarmSettingInfoWithModel(const AlarmSettingModelPtr& model,
                                            std::function<void(int)> completion) = 0;
};

// The alarm delay on a slider and the daily detection window, saved together.
class SetAlarm1ViewController : public BaseViewController, public DataPickerViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kStartTag = 10;
  static constexpr int kEndTag = 11;
  static constexpr int kSaveTimeOutMs = 10000;
  // The picker grows out of, and shrinks into, this scale while it fades in or out.
  static constexpr int kPickerAnimationMs = 500;
  static constexpr qreal kPickerScale = 0.01;

  explicit SetAlarm1ViewController(std::shared_ptr<TimeOuts> timeOuts = nullptr);
  ~SetAlarm1ViewController() override;

  void setDeviceModel(const devices::DeviceModelPtr& model) { deviceModel_ = model; }
  void setTitleName(const QString& title) { titleName_ = title; }
  void setAlarmSettingModel(const AlarmSettingModelPtr& model) { alarmSettingModel_ = model; }
  void setDelegate(std::weak_ptr<SetAlarmViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void clickSaveButton();
  void clickButton(int tag);
  // The hidden alarm-push switch changed.
  void clickSwitchButton();
  // The slider moved, and the finger lifted.
  void sliderValueChange();
  void sliderEnd();
  // The working values Save sends.
  AlarmSettingModelPtr workingModel() const;

  ui::Slider* slider() const { return slider_; }
  ui::Label* delayLabel() const { return delayLabel_; }
  ui::Button* timeButton(int tag) const { return tag == kStartTag ? startButton_ : endButton_; }
  DataPickerView* pickView() const { return pickView_; }
  // The picker is growing in or shrinking away.
  bool pickerAnimating() const { return pickerAnimating_; }
  QWidget* pushRow() const { return pushRow_; }
  ui::Switch* pushSwitch() const { return pushSwitch_; }

  // DataPickerViewDelegate
  void clickCancelButtonWithTag(int tag) override;
  void clickConfirmButtonWithTime(qint64 minutes, const QString& timeStr, int tag) override;

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void saved(int result);
  void updateTimeOutTimer();
  void closePicker();
  void animatePicker(ui::Look from, ui::Look to);
  int sliderPosition();
  MyIndicatorView* myIndicatorView();
  static void showTipWithString(const QString& text);

  std::shared_ptr<TimeOuts> timeOuts_;
  devices::DeviceModelPtr deviceModel_;
  QString titleName_;
  AlarmSettingModelPtr alarmSettingModel_;
  std::weak_ptr<SetAlarmViewControllerDelegate> delegate_;
  int motion_ = 0;
  int voice_ = 0;
  qint64 startTime_ = 0;
  qint64 endTime_ = 0;
  int delay_ = 0;
  ui::Slider* slider_ = nullptr;
  ui::Label* delayLabel_ = nullptr;
  ui::Button* startButton_ = nullptr;
  ui::Button* endButton_ = nullptr;
  QWidget* content_ = nullptr;
  DataPickerView* pickView_ = nullptr;
  bool pickerAnimating_ = false;
  QPointer<MyIndicatorView> myIndicatorView_;
  QWidget* pushRow_ = nullptr;
  ui::Switch* pushSwitch_ = nullptr;
  devices::DeviceListRequests requests_;
};

// "HH:mm" of a stored minute of day; outside 0–1440 "00:00", as it is saved.
QString alarmTimeText(qint64 minutes);

}  // namespace settings

#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui_foundation/base_view_controller.h"

class MyIndicatorView;

namespace ui {
class Button;
class Label;
class Switch;
}  // namespace ui

namespace settings {

class TimeOuts;

class RecordingSettingsDelegate {
 public:
  virtual ~RecordingSettingsDelegate() = default;
  // Sends the mode and duration (-1: the mode alone); `completion` gets the device's signed
  // result once, on main. False when nothing could be sent.
  virtual bool setRecordModeWithMode(int mode, int duration,
                                     std::function<void(int)> completion) = 0;
};

// Recording to the memory card on or off, and the clip duration.
class RecordingSettingsViewController : public BaseViewController {
  Q_OBJECT

 public:
  static constexpr int kSaveTimeOutMs = 10000;
  static constexpr int kFadeMs = 250;  // the duration group's, as the switch turns
  // The mode saved and the text of the duration saved, if one was.
  using UpdateNewModeBlock = std::function<void(int mode, const std::optional<QString>& text)>;

  explicit RecordingSettingsViewController(std::shared_ptr<TimeOuts> timeOuts = nullptr);
  ~RecordingSettingsViewController() override;

  static QList<int> selectDurationArr() { return {15, 30, 60, 120}; }
  static QStringList selectDurationStrArr() { return {"15s", "30s", "1min", "2min"}; }
  static int currentIndexOf(int seconds) { return selectDurationArr().indexOf(seconds); }

  void setDelagate(std::weak_ptr<RecordingSettingsDelegate> delegate) {
    delagate_ = std::move(delegate);
  }
  void setCurrentMode(int mode) { currentMode_ = mode; }
  void setCurrentDuration(int duration) { currentDuration_ = duration; }
  void setUpdateNewModeBlock(UpdateNewModeBlock block) { updateNewModeBlock_ = std::move(block); }
  int currentMode() const { return currentMode_; }

  void clickToggleSwitch();
  void clickRadioButton(int index);
  void clickSaveButton();

  ui::Switch* toggleSwitch() const { return toggleSwitch_; }
  // What Save sends follows this at once, while the group may still be fading.
  bool durationsShown() const { return durationsShown_; }
  bool durationsFading() const { return durationsFading_; }
  QWidget* durationGroup() const { return selectTimeView_; }
  // The selected duration's index, or none.
  std::optional<int> selectedIndex() const;
  ui::Button* radioButton(int index) const { return radios_[size_t(index)]; }

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void saved(int result);
  void startTimeoutTimer();
  void stopTimeoutTimer();
  MyIndicatorView* myIndicatorView();

  std::shared_ptr<TimeOuts> timeOuts_;
  bool timing_ = false;
  std::weak_ptr<RecordingSettingsDelegate> delagate_;
  int currentMode_ = 0;
  int currentDuration_ = -1;
  UpdateNewModeBlock updateNewModeBlock_;
  QWidget* headView_ = nullptr;
  ui::Switch* toggleSwitch_ = nullptr;
  QWidget* selectTimeView_ = nullptr;
  std::vector<ui::Label*> durationLabels_;
  bool durationsShown_ = true;
  bool durationsFading_ = false;
  std::vector<ui::Button*> radios_;
  std::optional<int> selected_;
  ui::Button* saveButton_ = nullptr;
  QPointer<MyIndicatorView> myIndicatorView_;
};

}  // namespace settings

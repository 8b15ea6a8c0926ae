/*
 * Declares the screen that picks the recording trigger and the delegate interface that carries the
 * chosen mode to the device. The owner sets the mode, delegate and completion block; the view then
 * draws the mode, and the buttons report presses back through RecordButtonViewDelegate.
 */
#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "settings/record_button_view.h"
#include "ui_foundation/base_view_controller.h"

class MyIndicatorView;

namespace settings {

class TimeOuts;

class SetRecordViewControllerDelegate {
 public:
  virtual ~SetRecordViewControllerDelegate() = default;
  // Hands the mode to the device; `completion` gets its result once, on any thread: 0 not
  // applied, anything else applied.
  virtual bool setRecordModeWithMode(int mode, std::function<void(int)> completion) = 0;
};

// What triggers a recording: nothing, the alarm, the motion sensor or both, on three
// tri-state buttons. Mode bits: 1 motion sensor, 2 alarm.
class SetRecord1ViewController : public BaseViewController, public RecordButtonViewDelegate {
  Q_OBJECT

 public:
  // Tag of the first button; the others follow as 21 and 22, and tag minus 20 is the index in
  // buttons_.
  static constexpr int kFirstTag = 20;
  static constexpr int kSaveTimeOutMs = 10000;

  explicit SetRecord1ViewController(std::shared_ptr<TimeOuts> timeOuts = nullptr);
  ~SetRecord1ViewController() override;

  // Only stores the mode. viewDidLoad draws it, so a call after that needs
  // refreshUIWithRecordModel to show, which in turn does not store.
  void setRecordMode(int mode) { recordMode_ = mode; }
  int recordMode() const { return recordMode_; }
  void setDelagate(std::weak_ptr<SetRecordViewControllerDelegate> delegate) {
    delagate_ = std::move(delegate);
  }
  void setCompletionBlock(std::function<void(const QString&)> block) {
    completionBlock_ = std::move(block);
  }
  void setTitleName(const QString& title) { titleName_ = title; }

  void refreshUIWithRecordModel(int mode);
  void clickSaveButton();
  // RecordButtonViewDelegate
  void clickRecordButtonWithTag(int64_t tag, uint64_t state) override;

  // The tag is not checked and must be 20 to 22. Before the view has loaded the result is null.
  RecordButtonView* buttonView(int64_t tag) const { return buttons_[size_t(tag - kFirstTag)]; }
  bool pirRecord() const { return pirRecord_; }
  bool alarmRecord() const { return alarmRecord_; }

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setStates(uint64_t none, uint64_t alarm, uint64_t motion);
  void saved(int result);
  void updateTimeOutTimer();
  MyIndicatorView* myIndicatorView();

  std::shared_ptr<TimeOuts> timeOuts_;
  int recordMode_ = 0;
  // Held weakly, so the owner must keep the delegate alive; Save sends nothing once it is gone.
  std::weak_ptr<SetRecordViewControllerDelegate> delagate_;
  std::function<void(const QString&)> completionBlock_;
  QString titleName_;
  QPointer<MyIndicatorView> myIndicatorView_;
  bool pirRecord_ = false;
  bool alarmRecord_ = false;
  // The view owns the buttons as their Qt parent; these are plain pointers in the order none,
  // alarm, motion.
  std::array<RecordButtonView*, 3> buttons_{};
  QWidget* header_ = nullptr;
};

}  // namespace settings

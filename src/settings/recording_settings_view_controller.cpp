/*
 * Lets the user switch a recording mode on or off, choose a duration for it, and save both through
 * a weakly held delegate. viewDidLoad builds the controls from the current mode and duration, so
 * those must be set first. A save that was sent starts a timeout and an indicator; the answer, the
 * timeout or leaving the screen ends both. The labels, the radio buttons and the duration arrays
 * share one index, which selected_ holds.
 */
#include "settings/recording_settings_view_controller.h"

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "settings/settings_screen_support.h"
#include "settings/time_outs.h"
#include "ui_foundation/my_indicator_view.h"

namespace settings {

namespace {

using platform::Strings;

QWidget* borderedRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setStyleSheet(
      "background: white; border-top: 1px solid rgb(194,194,194);"
      "border-bottom: 1px solid rgb(194,194,194);");
  // A plain QWidget needs this attribute for the style sheet's background and borders to be drawn
  // reliably.
  row->setAttribute(Qt::WA_StyledBackground);
  return row;
}

}  // namespace

// A null argument falls back to the shared timers.
RecordingSettingsViewController::RecordingSettingsViewController(std::shared_ptr<TimeOuts> timeOuts)
    : timeOuts_(timeOuts ? std::move(timeOuts) : TimeOuts::shared()) {}

RecordingSettingsViewController::~RecordingSettingsViewController() {
  // The timeout is registered under this pointer, so it must not outlive the controller.
  timeOuts_->cancel(this);
  if (myIndicatorView_) {
    myIndicatorView_->stopAnimating();
    // The indicator is made without a parent, so nothing else in this class's widget tree would
    // delete it.
    delete myIndicatorView_.data();
  }
}

MyIndicatorView* RecordingSettingsViewController::myIndicatorView() {
  if (!myIndicatorView_) myIndicatorView_ = new MyIndicatorView;
  return myIndicatorView_;
}

void RecordingSettingsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(Strings::get("RecordSettingLanguage1"));
  view()->setAutoFillBackground(true);
  QPalette p = view()->palette();
  p.setColor(QPalette::Window, QColor(230, 230, 230));
  view()->setPalette(p);

  saveButton_ = new ui::Button;
  saveButton_->setTitle(Strings::get("RecordSettingLanguage7"));
  saveButton_->setTitleColor(Qt::white);
  saveButton_->setFixedSize(60, 44);
  connect(saveButton_, &ui::Button::clicked, this, [this] { clickSaveButton(); });
  navigationItem()->setRightBarButtonItem(saveButton_);

  headView_ = borderedRow(view());
  auto* title = new ui::Label(Strings::get("RecordSettingLanguage11"), headView_);
  title->setObjectName("title");
  title->setTextColor(Qt::black);
  toggleSwitch_ = new ui::Switch(headView_);
  connect(toggleSwitch_, &ui::Switch::valueChanged, this, [this] { clickToggleSwitch(); });

  selectTimeView_ = borderedRow(view());
  // A column per duration, its text over its radio button: the columns reach the window's
  // edges, so each text is centred in its own narrow column.
  const QStringList texts = selectDurationStrArr();
  for (int i = 0; i < texts.size(); ++i) {
    auto* text = new ui::Label(texts[i], selectTimeView_);
    text->setTextColor(Qt::black);
    text->setFont(ui::Style::systemFont(14));
    text->setAlignment(Qt::AlignCenter);
    durationLabels_.push_back(text);
    auto* button = new ui::Button(selectTimeView_);
    button->setTitle(QString::fromUtf8("○"));
    button->setTitle(QString::fromUtf8("●"), ui::Button::Selected);
    button->setTitleFont(ui::Style::systemFont(24));
    button->setTitleColor(Qt::black);
    button->setTitleColor(QColor(22, 150, 230), ui::Button::Selected);
    // The index is captured by value, so each button keeps its own column number.
    connect(button, &ui::Button::clicked, this, [this, i] { clickRadioButton(i); });
    radios_.push_back(button);
  }

  // A duration outside the table selects no button; it is sent back unchanged.
  int chosen = 0;
  if (currentMode_ == 3) {
    chosen = currentIndexOf(currentDuration_);
  } else {
    // Marked hidden before clickToggleSwitch runs below, which then finds nothing to change and
    // starts no fade.
    durationsShown_ = false;
    selectTimeView_->hide();
  }
  // A negative index means the duration is not in the table, so selected_ stays unset.
  if (chosen >= 0) clickRadioButton(chosen);
  toggleSwitch_->setOn(currentMode_ == 3);
  // Called directly so that the mode and the group are settled whether or not setOn signalled a
  // change; a second run does nothing more.
  clickToggleSwitch();
}

void RecordingSettingsViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize may come before viewDidLoad has built the rows.
  if (!headView_) return;
  const int w = view()->width();
  headView_->setGeometry(-1, 50, w + 2, 50);
  if (auto* title = headView_->findChild<QWidget*>("title")) title->setGeometry(20, 0, w - 120, 50);
  toggleSwitch_->setGeometry(w - 20 - 51, 10, 51, 31);
  selectTimeView_->setGeometry(-1, 150, w + 2, 100);
  constexpr int kColumn = 62;
  // Four columns leave three gaps. At width 375 the gap is (375 - 248) / 3 = 42, so the columns
  // start at 0, 104, 208 and 312 and the last ends at 374.
  const int gap = (w - 4 * kColumn) / 3;
  for (size_t i = 0; i < radios_.size(); ++i) {
    const int x = int(i) * (kColumn + gap);
    durationLabels_[i]->setGeometry(x, 8, kColumn, 34);
    radios_[i]->setGeometry(x + (kColumn - 50) / 2, 42, 50, 50);
  }
}

std::optional<int> RecordingSettingsViewController::selectedIndex() const { return selected_; }

void RecordingSettingsViewController::clickToggleSwitch() {
  // The switch stands for two modes only: 3 when on, 0 when off.
  currentMode_ = toggleSwitch_->isOn() ? 3 : 0;
  // Without a duration from the device the group never shows, and goes at once.
  if (currentDuration_ == -1) {
    durationsShown_ = false;
    selectTimeView_->hide();
    return;
  }
  const bool show = toggleSwitch_->isOn();
  // Avoids starting the same fade again when the group is already in, or on its way to, the wanted
  // state.
  if (show == durationsShown_) return;
  // The group counts as shown or hidden from the switch on; its look follows.
  durationsShown_ = show;
  durationsFading_ = true;
  ui::animateLook(selectTimeView_, {show ? 0.0 : 1.0, 1}, {show ? 1.0 : 0.0, 1}, kFadeMs,
                  [weak = std::weak_ptr<ui::ViewController>(weak_from_this())](bool finished) {
                    auto self =
                        std::static_pointer_cast<RecordingSettingsViewController>(weak.lock());
                    if (self && finished) self->durationsFading_ = false;
                  });
}

// Clears every button before selecting one, so exactly one is on. The index must be a valid
// column, since it is used unchecked.
void RecordingSettingsViewController::clickRadioButton(int index) {
  for (auto* b : radios_) b->setSelected(false);
  radios_[size_t(index)]->setSelected(true);
  selected_ = index;
}

void RecordingSettingsViewController::clickSaveButton() {
  saveButton_->setEnabled(false);
  int duration = -1;
  // With the group hidden, -1 goes out as the duration. With it shown, the chosen entry is sent,
  // or the device's own duration if no button is selected.
  if (durationsShown()) duration = selected_ ? selectDurationArr()[*selected_] : currentDuration_;
  bool sent = false;
  if (auto delegate = delagate_.lock()) {
    std::weak_ptr<RecordingSettingsViewController> weak =
        std::static_pointer_cast<RecordingSettingsViewController>(shared_from_this());
    sent = delegate->setRecordModeWithMode(currentMode_, duration, [weak](int result) {
      // The answer goes through the main queue, so the widgets are touched there, and is dropped
      // if the controller no longer exists.
      platform::MainQueue::async([weak, result] {
        if (auto s = weak.lock()) s->saved(result);
      });
    });
  }
  saveButton_->setEnabled(true);
  // sent also stays false when the delegate is gone, so that case shows the failure tip and starts
  // no timer.
  if (sent) {
    startTimeoutTimer();
  } else {
    SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage6"));
  }
}

void RecordingSettingsViewController::saved(int result) {
  DLOG("result = %d", result);
  // Ends the wait first, so the timeout tip cannot follow an answer that has arrived.
  stopTimeoutTimer();
  // Zero is the failure value here; any other result counts as saved.
  if (result == 0) {
    SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage6"));
    return;
  }
  if (updateNewModeBlock_) {
    std::optional<QString> text;
    // The text is left out when no duration applies or none is selected, so the receiver must
    // handle a missing one.
    if (durationsShown() && selected_) text = selectDurationStrArr()[*selected_];
    updateNewModeBlock_(currentMode_, text);
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
  SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage8"));
}

void RecordingSettingsViewController::startTimeoutTimer() {
  // One wait at a time: another save during it keeps the running timer and does not extend it.
  if (timing_) return;
  timing_ = true;
  myIndicatorView()->startAnimating();
  std::weak_ptr<RecordingSettingsViewController> weak =
      std::static_pointer_cast<RecordingSettingsViewController>(shared_from_this());
  timeOuts_->start(this, kSaveTimeOutMs, [weak] {
    auto s = weak.lock();
    if (!s) return;
    // Cleared here so that a later stopTimeoutTimer has nothing to cancel and a new save can start
    // its own wait.
    s->timing_ = false;
    if (s->myIndicatorView_) s->myIndicatorView_->stopAnimating();
    SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage9"));
  });
}

void RecordingSettingsViewController::stopTimeoutTimer() {
  if (!timing_) return;
  timing_ = false;
  timeOuts_->cancel(this);
  if (myIndicatorView_) myIndicatorView_->stopAnimating();
}

void RecordingSettingsViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  SettingsScreenSupport::closeDeviceSession();
  // Ends a wait still running, so no timeout tip appears over the next screen.
  stopTimeoutTimer();
}

}  // namespace settings

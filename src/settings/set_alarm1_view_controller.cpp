/*
 * Runs the screen that edits an alarm delay and a daily start and end time, then sends them to the
 * device through a delegate. viewDidLoad copies the stored model into working fields, the slider
 * and picker callbacks change those fields, and workingModel packs them into a new model for Save.
 * The wait that Save begins ends in saved() when the device answers, or in updateTimeOutTimer()
 * when the timer fires first. The device model and the alarm model must be set before the view
 * loads, because viewDidLoad dereferences both.
 */
#include "settings/set_alarm1_view_controller.h"

#include <cmath>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "settings/settings_screen_support.h"
#include "settings/time_outs.h"
#include "ui_foundation/my_indicator_view.h"

namespace settings {

namespace {

using platform::Strings;

constexpr qint64 kDayMinutes = 1440;

// Both ends count as inside: 1440 passes and is printed as "24:00", while 1441 and -1 do not.
bool inDay(qint64 minutes) { return minutes >= 0 && minutes <= kDayMinutes; }

QString nextDay(const QString& text) {
  return QString("%1(%2)").arg(text, Strings::get("AlarmSettingViewLanguage14"));
}

ui::Label* label(const char* key, QWidget* parent) {
  auto* l = new ui::Label(Strings::get(key), parent);
  l->setTextColor(Qt::black);
  return l;
}

}  // namespace

// Whole hours come from the division and minutes from the remainder, each padded to two digits:
// 605 gives 10 and 5, so "10:05".
QString alarmTimeText(qint64 minutes) {
  if (!inDay(minutes)) return QStringLiteral("00:00");
  return QString::asprintf("%02lld:%02lld", minutes / 60, minutes % 60);
}

SetAlarm1ViewController::SetAlarm1ViewController(std::shared_ptr<TimeOuts> timeOuts)
    : timeOuts_(timeOuts ? std::move(timeOuts) : TimeOuts::shared()) {}

void SetAlarm1ViewController::clickSwitchButton() {
  DLOG("alarm push switch %d", pushSwitch_->isOn() ? 1 : 0);
  requests_.setalarmPushWithSwithButton(
      pushSwitch_->isOn(), deviceModel_,
      [switchButton = QPointer<ui::Switch>(pushSwitch_)](bool on) {
        // The QPointer turns null when the switch is destroyed, so a reply that arrives after that
        // is dropped.
        if (switchButton) switchButton->setOn(on);
      });
}

// The timer is registered under this pointer, so it has to be cancelled before the object goes.
// The indicator is created without a parent and is deleted here, unless the QPointer shows that it
// is gone already.
SetAlarm1ViewController::~SetAlarm1ViewController() {
  timeOuts_->cancel(this);
  if (myIndicatorView_) {
    myIndicatorView_->stopAnimating();
    delete myIndicatorView_.data();
  }
}

// Created on first use, and again if the earlier one was destroyed, so callers can use the result
// without a null check.
MyIndicatorView* SetAlarm1ViewController::myIndicatorView() {
  if (!myIndicatorView_) myIndicatorView_ = new MyIndicatorView;
  return myIndicatorView_;
}

void SetAlarm1ViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(Strings::get("AlarmSettingViewLanguage9"));
  auto* save = new ui::Button;
  save->setTitle(Strings::get("AlarmSettingViewLanguage8"));
  save->setTitleColor(Qt::white);
  save->setFixedSize(60, 44);
  connect(save, &ui::Button::clicked, this, [this] { clickSaveButton(); });
  navigationItem()->setRightBarButtonItem(save);

  content_ = new QWidget(view());
  content_->setAutoFillBackground(true);
  QPalette p = content_->palette();
  p.setColor(QPalette::Window, QColor(236, 236, 236));
  content_->setPalette(p);

  // The alarm-push row is built but never shown: the user cannot reach it.
  pushRow_ = new QWidget(content_);
  label("AlarmSettingViewLanguage17", pushRow_);
  pushSwitch_ = new ui::Switch(pushRow_);
  pushSwitch_->setOn(deviceModel_->is_Push);
  connect(pushSwitch_, &ui::Switch::valueChanged, this, [this] { clickSwitchButton(); });
  pushRow_->hide();

  // resizeEvent finds this label and the other named ones by object name, so a name changed here
  // must change there too or the label gets no geometry.
  label("AlarmSettingViewLanguage10", content_)->setObjectName("delayHeader");
  delayLabel_ = new ui::Label(content_);
  delayLabel_->setTextColor(QColor(204, 0, 104));
  delayLabel_->setAlignment(Qt::AlignHCenter);
  label("AlarmSettingViewLanguage5", content_)->setObjectName("delayLeft");
  slider_ = new ui::Slider(content_);
  // The slider runs against the delay. Position 0 means a delay of 0, and positions 1 to 50 mean
  // 51 minus the position, so 1 stands for 50 and 50 for 1.
  slider_->setMinimumValue(0);
  slider_->setMaximumValue(50);
  slider_->setTrackColors(Qt::gray, QColor(22, 150, 230));
  slider_->setThumbColor(QColor(22, 150, 230));
  connect(slider_, &ui::Slider::valueChanged, this, [this] { sliderValueChange(); });
  connect(slider_, &ui::Slider::touchUpInside, this, [this] { sliderEnd(); });
  auto* right = label("AlarmSettingViewLanguage3", content_);
  right->setAlignment(Qt::AlignRight);
  right->setObjectName("delayRight");
  label("AlarmSettingViewLanguage11", content_)->setObjectName("windowHeader");
  label("AlarmSettingViewLanguage12", content_)->setObjectName("startLabel");
  label("AlarmSettingViewLanguage13", content_)->setObjectName("endLabel");
  startButton_ = new ui::Button(content_);
  endButton_ = new ui::Button(content_);
  // The init capture copies the tag because C++17 does not let a lambda capture a structured
  // binding directly.
  for (auto [button, tag] : {std::pair{startButton_, kStartTag}, std::pair{endButton_, kEndTag}}) {
    button->setTitleColor(Qt::black);
    button->setBackgroundColor(Qt::white);
    connect(button, &ui::Button::clicked, this, [this, tag = tag] { clickButton(tag); });
  }

  const auto& m = *alarmSettingModel_;
  // Detection values have no control here: they go back as the device reported them.
  motion_ = m.motion;
  voice_ = m.voice;
  // Moving the slider only redraws it and its label. This field keeps the stored delay until
  // sliderEnd, so a save without touching the slider sends the delay back unchanged.
  delay_ = m.delay;
  if (m.delay != 0) {
    delayLabel_->setText(QString::number(m.delay));
    // A stored delay of 10 puts the slider at 41, and sliderPosition turns that back into 51 - 41
    // = 10.
    slider_->setValue(float(51 - m.delay));
  } else {
    delayLabel_->setText(Strings::get("AlarmSettingViewLanguage15"));
    slider_->setValue(0);
  }
  // The titles show the stored window, so an end past the day is a plain "00:00" and the mark
  // compares the stored times; a time outside the day is saved as 00:00.
  startButton_->setTitle(alarmTimeText(m.startTime));
  // An end at or before the start belongs to the next day: start 1320 and end 360 shows "06:00"
  // with the mark, and so do two equal times. An end of 1500 fails the first test and gets no
  // mark.
  const bool endMarked = m.endTime <= kDayMinutes && m.endTime <= m.startTime;
  endButton_->setTitle(endMarked ? nextDay(alarmTimeText(m.endTime)) : alarmTimeText(m.endTime));
  startTime_ = inDay(m.startTime) ? m.startTime : 0;
  endTime_ = inDay(m.endTime) ? m.endTime : 0;

  // A child of the view, not of content_, and created after it, so it lies above the form whose
  // top 130 pixels it covers.
  pickView_ = new DataPickerView(view());
  // shared_from_this() works only while a shared_ptr owns the controller, so this belongs here and
  // cannot move to the constructor.
  pickView_->setDelegate(std::static_pointer_cast<DataPickerViewDelegate>(
      std::static_pointer_cast<SetAlarm1ViewController>(shared_from_this())));
  pickView_->hide();
}

void SetAlarm1ViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has built anything; content_ is still null then.
  if (!content_) return;
  content_->setGeometry(view()->rect());
  const int w = content_->width();
  auto place = [&](const char* name, QRect r) {
    if (auto* child = content_->findChild<QWidget*>(name)) child->setGeometry(r);
  };
  place("delayHeader", {20, 10, w / 2 - 20, 30});
  delayLabel_->setGeometry(w / 2, 10, w / 2 - 20, 30);
  // The end labels keep the screen's side insets, the slider runs between them.
  place("delayLeft", {20, 40, 40, 50});
  slider_->setGeometry(60, 40, w - 120, 50);
  place("delayRight", {w - 60, 40, 40, 50});
  place("windowHeader", {20, 100, w - 40, 30});
  place("startLabel", {20, 130, w / 2 - 20, 50});
  startButton_->setGeometry(w / 2, 130, w / 2 - 20, 50);
  // The start row ends at 180, so beginning at 181 leaves one pixel of the grey background as a
  // divider between the two white buttons.
  place("endLabel", {20, 181, w / 2 - 20, 50});
  endButton_->setGeometry(w / 2, 181, w / 2 - 20, 50);
  pickView_->setGeometry(0, 0, w, 130);
}

// Drops the fraction and writes the whole step back, so the thumb snaps: 7.9 becomes 7 and the
// label shows 44. Position 0 shows a text instead of a number.
int SetAlarm1ViewController::sliderPosition() {
  const int p = int(std::trunc(slider_->value()));
  slider_->setValue(float(p));
  delayLabel_->setText(p == 0 ? Strings::get("AlarmSettingViewLanguage15")
                              : QString::number(51 - p));
  return p;
}

void SetAlarm1ViewController::sliderValueChange() { sliderPosition(); }

// The delay is committed only here, when the finger lifts; the steps passed on the way change
// nothing that Save sends.
void SetAlarm1ViewController::sliderEnd() {
  const int p = sliderPosition();
  delay_ = p == 0 ? 0 : 51 - p;
}

void SetAlarm1ViewController::clickButton(int tag) {
  pickView_->setButtonTag(tag);
  pickView_->raise();
  // It grows out of a point each time, also when it was open for the other button.
  animatePicker({0, kPickerScale}, {1, 1});
  // The other title is reset as well, because the picker can pass from one button to the other
  // without a confirm or cancel in between.
  timeButton(tag)->setTitleColor(Qt::red);
  timeButton(tag == kStartTag ? kEndTag : kStartTag)->setTitleColor(Qt::black);
}

void SetAlarm1ViewController::closePicker() { animatePicker({1, 1}, {0, kPickerScale}); }

void SetAlarm1ViewController::animatePicker(ui::Look from, ui::Look to) {
  pickerAnimating_ = true;
  ui::animateLook(pickView_, from, to, kPickerAnimationMs,
                  [weak = std::weak_ptr<ui::ViewController>(weak_from_this())](bool finished) {
                    auto self = std::static_pointer_cast<SetAlarm1ViewController>(weak.lock());
                    // The flag is cleared only by a run that finished, so one that was cut off
                    // leaves it set. The weak pointer makes the callback do nothing once the
                    // controller is gone.
                    if (self && finished) self->pickerAnimating_ = false;
                  });
}

void SetAlarm1ViewController::clickCancelButtonWithTag(int tag) {
  // timeButton returns the end button for every tag but kStartTag, so without this check an
  // unknown tag would recolour the end button.
  if (tag == kStartTag || tag == kEndTag) timeButton(tag)->setTitleColor(Qt::black);
  closePicker();
}

void SetAlarm1ViewController::clickConfirmButtonWithTime(qint64 minutes, const QString& timeStr,
                                                         int tag) {
  if (tag == kStartTag) {
    startTime_ = minutes;
    startButton_->setTitle(timeStr);
  } else if (tag == kEndTag) {
    endTime_ = minutes;
    // The comparison needs the new end, which is why endTime_ is stored first. With start 600, an
    // end of 600 is marked as the next day and 601 is not.
    endButton_->setTitle(endTime_ <= startTime_ ? nextDay(timeStr) : timeStr);
  }
  if (tag == kStartTag || tag == kEndTag) timeButton(tag)->setTitleColor(Qt::black);
  closePicker();
}

// Builds a fresh object on each call, so edits never reach alarmSettingModel_, and a failed save
// leaves the model the screen was opened with as it was.
AlarmSettingModelPtr SetAlarm1ViewController::workingModel() const {
  auto m = std::make_shared<AlarmSettingModel>();
  m->motion = motion_;
  m->voice = voice_;
  m->startTime = startTime_;
  m->endTime = endTime_;
  m->delay = delay_;
  return m;
}

void SetAlarm1ViewController::clickSaveButton() {
  myIndicatorView()->startAnimating();
  std::weak_ptr<SetAlarm1ViewController> weak =
      std::static_pointer_cast<SetAlarm1ViewController>(shared_from_this());
  // Started before the request goes out, so that the cancel in saved() finds a timer that is
  // already running. The weak pointer keeps the timer from prolonging the screen's life.
  timeOuts_->start(this, kSaveTimeOutMs, [weak] {
    if (auto s = weak.lock()) s->updateTimeOutTimer();
  });
  const auto model = workingModel();
  DLOG("%s", qUtf8Printable(model->description()));
  auto delegate = delegate_.lock();
  if (!delegate) return;
  const bool sent = delegate->setAlarmSettingInfoWithModel(model, [weak](int result) {
    // Queuing the result means saved() runs on the main thread after the delegate call has
    // returned, even if the completion is called from inside it.
    platform::MainQueue::async([weak, result] {
      if (auto s = weak.lock()) s->saved(result);
    });
  });
  DLOG("setAlarmSettingInfo %d", sent ? 1 : 0);
}

// Any result but 0 counts as success and leaves the screen; 0 shows the failure tip and stays,
// with the working values kept for another try. The timer is cancelled in both cases so that no
// timeout tip follows the answer.
void SetAlarm1ViewController::saved(int result) {
  myIndicatorView()->stopAnimating();
  timeOuts_->cancel(this);
  if (result != 0) {
    // The pop can release the navigation stack's hold on this controller; the shared pointer
    // locked by the caller keeps it alive until the method returns.
    if (auto* nav = navigationController()) nav->popViewController(true);
    SettingsScreenSupport::showTipsWithString(Strings::get("AlarmSettingViewLanguage6"));
  } else {
    SettingsScreenSupport::showTipsWithString(Strings::get("AlarmSettingViewLanguage7"));
  }
}

void SetAlarm1ViewController::updateTimeOutTimer() {
  myIndicatorView()->stopAnimating();
  SettingsScreenSupport::showTipsWithString(Strings::get("AlarmSettingViewLanguage16"));
}

void SetAlarm1ViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Without this the timeout tip could still appear after the user has left the screen.
  timeOuts_->cancel(this);
}

void SetAlarm1ViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  SettingsScreenSupport::closeDeviceSession();
}

}  // namespace settings

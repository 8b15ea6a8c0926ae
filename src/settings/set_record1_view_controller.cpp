/*
 * Lets the user choose what starts a recording and sends the choice to the device as a two-bit
 * mode. Button presses change two flags, from which both the button states and recordMode_ are
 * rebuilt, so the three stay in step. Save sends recordMode_ through the delegate and waits for
 * saved() or, if no answer comes in time, updateTimeOutTimer(). On success the completion block
 * gets a text for the mode and the screen is popped.
 */
#include "settings/set_record1_view_controller.h"

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "settings/settings_screen_support.h"
#include "settings/time_outs.h"
#include "ui_foundation/my_indicator_view.h"

namespace settings {

using platform::Strings;

SetRecord1ViewController::SetRecord1ViewController(std::shared_ptr<TimeOuts> timeOuts)
    : timeOuts_(timeOuts ? std::move(timeOuts) : TimeOuts::shared()) {}

// Cancels the timer registered under this pointer, then deletes the indicator, which has no parent
// when it is created.
SetRecord1ViewController::~SetRecord1ViewController() {
  timeOuts_->cancel(this);
  if (myIndicatorView_) {
    myIndicatorView_->stopAnimating();
    delete myIndicatorView_.data();
  }
}

MyIndicatorView* SetRecord1ViewController::myIndicatorView() {
  if (!myIndicatorView_) myIndicatorView_ = new MyIndicatorView;
  return myIndicatorView_;
}

void SetRecord1ViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(Strings::get("RecordSettingLanguage1"));
  view()->setAutoFillBackground(true);
  QPalette p = view()->palette();
  p.setColor(QPalette::Window, Qt::white);
  view()->setPalette(p);

  auto* save = new ui::Button;
  save->setTitle(Strings::get("RecordSettingLanguage7"));
  save->setTitleColor(Qt::white);
  save->setFixedSize(60, 44);
  connect(save, &ui::Button::clicked, this, [this] { clickSaveButton(); });
  navigationItem()->setRightBarButtonItem(save);

  const char* titles[] = {"RecordSettingLanguage4", "RecordSettingLanguage3",
                          "RecordSettingLanguage2"};
  // Needs a shared_ptr to own the controller already, so the buttons cannot be set up in the
  // constructor.
  auto self = std::static_pointer_cast<SetRecord1ViewController>(shared_from_this());
  // The order none, alarm, motion gives the tags 20, 21 and 22; setStates and
  // clickRecordButtonWithTag depend on it.
  for (int i = 0; i < 3; ++i) {
    auto* b = new RecordButtonView(view());
    b->setTitle(Strings::get(titles[i]));
    b->setTag(kFirstTag + i);
    b->setDelegate(std::static_pointer_cast<RecordButtonViewDelegate>(self));
    buttons_[size_t(i)] = b;
  }
  auto* header = new ui::Button(view());
  header->setImage(ui::Image::named("img_record_setting1"));
  header->setTitle(Strings::get("RecordSettingLanguage11"));
  header->setTitleColor(Qt::black);
  header->setTitleEdgeInsets({20, 0, 0, 0});
  // A button is used only to show an image with a title; mouse events pass through it, so it
  // cannot be pressed.
  header->setAttribute(Qt::WA_TransparentForMouseEvents);
  header_ = header;
  refreshUIWithRecordModel(recordMode_);
}

void SetRecord1ViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (!header_) return;
  const int w = view()->width();
  // Spreads what is left after two 20-pixel margins and three 80-pixel buttons over two gaps. A
  // width of 375 gives 95 / 2 = 47, so the buttons start at 20, 147 and 274.
  const int gap = (w - 40 - 3 * 80) / 2;
  for (int i = 0; i < 3; ++i) buttons_[size_t(i)]->setGeometry(20 + i * (80 + gap), 80, 80, 100);
  const int inset = int(80 * 0.2);
  header_->setGeometry(20 + inset, 0, w - 40 - 2 * inset, 80);
}

void SetRecord1ViewController::setStates(uint64_t none, uint64_t alarm, uint64_t motion) {
  buttons_[0]->modifyRecordButtonState(none);
  buttons_[1]->modifyRecordButtonState(alarm);
  buttons_[2]->modifyRecordButtonState(motion);
}

// Splits the mode into the two flags and draws them without touching recordMode_. Mode 2 sets only
// the alarm flag and gives the states 2, 1, 2; mode 0 gives 0, 2, 2. A mode outside 0 to 3 leaves
// flags and buttons as they are.
void SetRecord1ViewController::refreshUIWithRecordModel(int mode) {
  if (mode < 0 || mode > 3) return;
  pirRecord_ = mode & 1;
  alarmRecord_ = mode & 2;
  setStates(mode == 0 ? 0 : 2, alarmRecord_ ? 1 : 2, pirRecord_ ? 1 : 2);
}

// The state passed in is only logged; the flags decide. The first button clears both flags, the
// others each flip their own. From mode 3, pressing the alarm button leaves mode 1, and pressing
// the motion button next leaves 0, which selects the first button again.
void SetRecord1ViewController::clickRecordButtonWithTag(int64_t tag, uint64_t state) {
  DLOG("record button %lld state %llu", static_cast<long long>(tag),
       static_cast<unsigned long long>(state));
  if (tag == kFirstTag) {
    pirRecord_ = alarmRecord_ = false;
  } else if (tag == kFirstTag + 1) {
    alarmRecord_ = !alarmRecord_;
  } else if (tag == kFirstTag + 2) {
    pirRecord_ = !pirRecord_;
  } else {
    return;
  }
  const bool none = !pirRecord_ && !alarmRecord_;
  setStates(none ? 0 : 2, alarmRecord_ ? 1 : 2, pirRecord_ ? 1 : 2);
  recordMode_ = (pirRecord_ ? 1 : 0) | (alarmRecord_ ? 2 : 0);
}

void SetRecord1ViewController::clickSaveButton() {
  myIndicatorView()->startAnimating();
  // The timer starts before the request so that the cancel in saved() cannot come ahead of it.
  timeOuts_->start(this, kSaveTimeOutMs,
                   [weak = std::weak_ptr<SetRecord1ViewController>(
                        std::static_pointer_cast<SetRecord1ViewController>(shared_from_this()))] {
                     if (auto s = weak.lock()) s->updateTimeOutTimer();
                   });
  auto delegate = delagate_.lock();
  if (!delegate) return;
  const bool sent = delegate->setRecordModeWithMode(
      recordMode_,
      [weak = std::weak_ptr<SetRecord1ViewController>(
           std::static_pointer_cast<SetRecord1ViewController>(shared_from_this()))](int result) {
        // The completion may come on any thread, while saved() touches widgets, so the result is
        // passed to the main queue first.
        platform::MainQueue::async([weak, result] {
          if (auto s = weak.lock()) s->saved(result);
        });
      });
  DLOG("record mode sent %d", sent ? 1 : 0);
}

void SetRecord1ViewController::saved(int result) {
  if (myIndicatorView_) myIndicatorView_->stopAnimating();
  timeOuts_->cancel(this);
  if (result == 0) {
    SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage6"));
    return;
  }
  // Indexed by mode, not by button: 1 is motion and 2 is alarm, so the last two keys stand in the
  // reverse order of the titles in viewDidLoad.
  const char* keys[] = {"RecordSettingLanguage4", "RecordSettingLanguage2",
                        "RecordSettingLanguage3"};
  const QString text =
      recordMode_ >= 0 && recordMode_ <= 2 ? Strings::get(keys[recordMode_]) : QString("");
  // Called before the pop, so the receiver has the new text before this screen starts to leave.
  if (completionBlock_) completionBlock_(text);
  if (auto* nav = navigationController()) nav->popViewController(true);
  SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage8"));
}

void SetRecord1ViewController::updateTimeOutTimer() {
  // Uses the member directly, since the accessor would create an indicator just to stop it.
  if (myIndicatorView_) myIndicatorView_->stopAnimating();
  SettingsScreenSupport::showTipsWithString(Strings::get("RecordSettingLanguage9"));
}

void SetRecord1ViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Keeps the timeout tip from showing after the screen has been left.
  timeOuts_->cancel(this);
}

void SetRecord1ViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  SettingsScreenSupport::closeDeviceSession();
}

}  // namespace settings

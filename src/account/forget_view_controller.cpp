/*
 * Draws the wizard's current step and passes it what the user does. Keystrokes and ended edits go
 * to `wizard_`, and the button is then enabled from its answer; a tap calls `clickDone`, whose
 * Action picks a request, a redraw or a tip. Replies come back through `codeReplied` and
 * `resetReplied`, which give the wizard the reply's message and show the Outcome it returns. The
 * step lives in `wizard_` alone, so a change of step needs `modifyViewDisplayWithStep` after it,
 * at once or when a tip hides. A shared_ptr must own the screen, since requests and tips take
 * shared or weak pointers to it.
 */
#include "account/forget_view_controller.h"

#include <QMouseEvent>

#include "account/app_messages.h"
#include "account/cloud_reply.h"
#include "account/registration_requests.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace account {
namespace {

// Both the space between the row and the button and the side of the square indicator, which
// therefore fills that space exactly.
constexpr int kButtonGap = 80;

// What each step shows, by string-table key.
struct StepLook {
  const char* name;
  const char* placeholder;
  const char* button;
};
// Indexed by the wizard's step, so the rows must keep the order of `ForgetWizard::Step`: step 2,
// NewPassword, takes the third row. A new step needs a row here as well.
constexpr StepLook kSteps[] = {
    {"ForgetViewLanguage2", "RegisterViewLanguage30", "ConfigViewLanguage1"},
    {"ForgetViewLanguage7", "ForgetViewLanguage8", "ForgetViewLanguage13"},
    {"ForgetViewLanguage9", "ForgetViewLanguage10", "ForgetViewLanguage13"},
    {"ForgetViewLanguage11", "ForgetViewLanguage12", "ForgetViewLanguage13"},
};

}  // namespace

ForgetViewController::ForgetViewController() = default;

ForgetViewController::~ForgetViewController() = default;

// The widgets are made as children of the screen, which deletes them with itself; the raw pointers
// own nothing.
void ForgetViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setTitle(platform::Strings::get("ForgetViewLanguage1"));

  tipsLabel_ = new ui::Label(platform::Strings::get("RegisterViewLanguage34"), this);
  tipsLabel_->setTextColor(Qt::gray);
  tipsLabel_->setAlignment(Qt::AlignHCenter);
  tipsLabel_->setFont(ui::Style::systemFont(15));
  tipsLabel_->setAdjustsFontSizeToFitWidth(true);
  tipsLabel_->setNumberOfLines(0);
  tipsLabel_->hide();

  tfView_ = new RegisterTFView(this);
  tfView_->setDelegate(this);
  ui::TextField* field = tfView_->textField();
  field->setTextColor(Qt::black);
  field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  field->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

  doneButton_ = new ui::Button(this);
  doneButton_->setTitle(platform::Strings::get("ConfigViewLanguage1"));
  doneButton_->setTitle(platform::Strings::get("ForgetViewLanguage6"), ui::Button::Selected);
  for (ui::Button::State state :
       {ui::Button::Normal, ui::Button::Highlighted, ui::Button::Selected, ui::Button::Disabled})
    doneButton_->setTitleColor(Qt::white, state);
  doneButton_->setBackgroundColor(QColor(18, 150, 219));
  doneButton_->setBackgroundColor(QColor(18, 150, 219), ui::Button::Selected);
  doneButton_->setBackgroundColor(Qt::gray, ui::Button::Highlighted);
  doneButton_->setBackgroundColor(QColor(160, 210, 237), ui::Button::Disabled);
  doneButton_->setTitleFont(ui::Style::systemFont(17));
  doneButton_->setEnabled(false);
  connect(doneButton_, &ui::Button::clicked, this, [this] { clickDoneButton(); });
  ui::KeyboardNavigation::setKeyRole(*doneButton_, ui::KeyboardNavigation::KeyRole::Default);

  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  indicatorView_->setColor(Qt::lightGray);

  modifyViewDisplayWithStep();
  layoutViews();
}

// A resize can come before `viewDidLoad` has made the widgets, and `layoutViews` uses them without
// a null check.
void ForgetViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (isViewLoaded()) layoutViews();
}

// Stacks hint, row and button from the top. At a width of 400 with a hint of 300 by 36, the hint
// starts at x 50, the row at 10 + 36 + 10 = 56 and the button at 56 + 40 + 80 = 176; the indicator
// spans 96 to 176. The hint's height counts even while it is hidden, so the row stays put from
// step to step.
void ForgetViewController::layoutViews() {
  constexpr int kSide = 20;
  constexpr int kRowHeight = 40;
  const int w = width();
  const int hintWidth = qRound(w * 0.9);
  const QSize hint = tipsLabel_->sizeThatFits(QSize(hintWidth, 0));
  tipsLabel_->setGeometry((w - hint.width()) / 2, 10, qMin(hint.width(), hintWidth), hint.height());
  const int rowTop = 10 + hint.height() + 10;
  tfView_->setGeometry(kSide, rowTop, w - 2 * kSide, kRowHeight);
  const int buttonTop = rowTop + kRowHeight + kButtonGap;
  doneButton_->setGeometry(kSide, buttonTop, w - 2 * kSide, kRowHeight);
  doneButton_->setCornerRadius(kRowHeight / 2.0);
  indicatorView_->setGeometry((w - kButtonGap) / 2, rowTop + kRowHeight, kButtonGap, kButtonGap);
}

void ForgetViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(false);
  if (ui::Window* window = hostWindow())
    window->setStatusBarStyle(ui::Window::StatusBarStyle::Light);
}

void ForgetViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  stopIndicator();
}

// A press outside the row ends the edit, and accepting the event keeps Qt from passing it on to
// the parent widget.
void ForgetViewController::mousePressEvent(QMouseEvent* event) {
  tfView_->textField()->resignFirstResponder();
  event->accept();
}

void ForgetViewController::modifyViewDisplayWithStep() {
  const StepLook& look = kSteps[wizard_.step()];
  tfView_->setTfName(platform::Strings::get(look.name));
  ui::TextField* field = tfView_->textField();
  field->setPlaceholderText(platform::Strings::get(look.placeholder));
  // The wizard keeps the text of all four steps, so a step that is shown again, such as the code
  // after a "code error", comes back with what was typed there.
  field->setText(wizard_.value(wizard_.step()));
  // The comparison relies on the two password steps being the last in the enum.
  field->setSecureTextEntry(wizard_.step() >= ForgetWizard::NewPassword);
  field->setTextColor(Qt::black);
  tipsLabel_->setVisible(wizard_.step() == ForgetWizard::Code);
  doneButton_->setTitle(platform::Strings::get(look.button));
  doneButton_->setEnabled(wizard_.buttonEnabled());
}

// One alert view is made at the first tip and used again for later ones.
void ForgetViewController::showTipsWithTips(const QString& text, std::function<void()> completion) {
  if (!tipsAlertView_) tipsAlertView_ = std::make_unique<TipsAlertView>();
  tipsAlertView_->showTipsWithContent(text, std::move(completion));
}

// The callback holds the screen weakly, so a tip still showing does not keep a closed screen
// alive; if the screen is gone, the callback does nothing. The step is read when the tip hides,
// not when the callback is made.
std::function<void()> ForgetViewController::showStepAfterTip() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  return [weak] {
    if (auto self = std::static_pointer_cast<ForgetViewController>(weak.lock()))
      self->modifyViewDisplayWithStep();
  };
}

void ForgetViewController::startIndicator() {
  if (!indicatorView_->isAnimating()) indicatorView_->startAnimating();
}

void ForgetViewController::stopIndicator() {
  if (indicatorView_ && indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

void ForgetViewController::clickDoneButton() {
  // Ending the edit stores the row's final text.
  tfView_->textField()->resignFirstResponder();
  tipsLabel_->hide();
  // The wizard may already have changed its step when this returns. After PasswordsDiffer it is
  // back at NewPassword, but the row is redrawn once the tip has hidden.
  switch (wizard_.clickDone()) {
    case ForgetWizard::Action::SendCode:
      sendCapthca(wizard_.email());
      break;
    case ForgetWizard::Action::Advanced:
      modifyViewDisplayWithStep();
      break;
    case ForgetWizard::Action::PasswordsDiffer:
      showTipsWithTips(platform::Strings::get("ForgetViewLanguage14"), showStepAfterTip());
      break;
    case ForgetWizard::Action::ResetPassword:
      startIndicator();
      resetPassword();
      break;
    case ForgetWizard::Action::None:
      break;
  }
  // Needed for the cases that do not redraw: with a request out the wizard is busy and this
  // disables the button, which stops a second tap from sending another.
  doneButton_->setEnabled(wizard_.buttonEnabled());
}

// Starts the indicator itself, whereas for `resetPassword` the caller does it first. The step
// stays at Account until `codeReplied` gets "success".
void ForgetViewController::sendCapthca(const QString& account) {
  startIndicator();
  RegistrationRequests::sendResetCode(
      account,
      replyOnMain<ForgetViewController>(
          std::static_pointer_cast<ForgetViewController>(shared_from_this()),
          [](ForgetViewController& self, const CloudReply& reply) { self.codeReplied(reply); }));
}

void ForgetViewController::resetPassword() {
  RegistrationRequests::resetPassword(
      wizard_.email(), wizard_.newPwd(), wizard_.verificationCode(),
      replyOnMain<ForgetViewController>(
          std::static_pointer_cast<ForgetViewController>(shared_from_this()),
          [](ForgetViewController& self, const CloudReply& reply) { self.resetReplied(reply); }));
}

// The reply goes to the wizard before the redraw, so on "success" the code step is on screen
// before its tip appears and no callback is needed after it. A failed or non-JSON exchange passes
// nothing, which ends the wait and leaves the step as it was.
void ForgetViewController::codeReplied(const CloudReply& reply) {
  stopIndicator();
  if (reply.error) DLOG("password code request failed: %s", qPrintable(reply.error->text));
  const auto outcome =
      wizard_.codeReplied(reply.isJson() ? CloudStatusReply::message(reply.data) : std::nullopt);
  modifyViewDisplayWithStep();
  showOutcome(outcome, {});
}

// Unlike `codeReplied`, it leaves the row alone until the tip hides and updates just the button
// here.
void ForgetViewController::resetReplied(const CloudReply& reply) {
  stopIndicator();
  if (reply.error) DLOG("new password request failed: %s", qPrintable(reply.error->text));
  const auto outcome =
      wizard_.resetReplied(reply.isJson() ? CloudStatusReply::message(reply.data) : std::nullopt);
  doneButton_->setEnabled(wizard_.buttonEnabled());
  if (!outcome.close) {
    // A "code error" shows the code step again once its tip hides.
    showOutcome(outcome, showStepAfterTip());
    return;
  }
  // On success the screen is popped after the tip hides. By then it may be gone or out of its
  // navigation controller, so both are checked.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  showOutcome(outcome, [weak] {
    auto self = weak.lock();
    ui::NavigationController* nav = self ? self->navigationController() : nullptr;
    if (nav) nav->popViewController(true);
  });
}

// A string-table key wins over the cloud's own text. With neither there is no tip and `afterTip`
// is dropped, which suits a failed exchange: the step has not changed, so there is nothing to
// redraw.
void ForgetViewController::showOutcome(const ForgetWizard::Outcome& outcome,
                                       std::function<void()> afterTip) {
  const QString text =
      outcome.tipKey.isEmpty() ? outcome.tipText : platform::Strings::get(outcome.tipKey);
  if (!text.isEmpty()) showTipsWithTips(text, std::move(afterTip));
}

void ForgetViewController::didBeginEditing(ui::TextField* field, int64_t) {
  field->setTextColor(Qt::black);
}

// Marks an unusable account red at the end of the edit, not while it is typed; `didBeginEditing`
// turns the text black again.
void ForgetViewController::didEndEditing(ui::TextField* field, int64_t) {
  wizard_.endEditing(field->text());
  doneButton_->setEnabled(wizard_.buttonEnabled());
  if (wizard_.step() == ForgetWizard::Account && wizard_.accountUnusable())
    field->setTextColor(Qt::red);
}

// The wizard works out the text as it will be after the change, so the button already matches it
// before the field has applied the keystroke. False makes the field refuse the change, and the
// wizard's value is then untouched too.
bool ForgetViewController::changeTextField(ui::TextField* field, int location, int length,
                                           const QString& replacement, int64_t) {
  if (!wizard_.change(field->text(), location, length, replacement)) {
    AppMessages::showMsg(platform::Strings::get("RegisterViewLanguage20"));
    return false;
  }
  doneButton_->setEnabled(wizard_.buttonEnabled());
  return true;
}

}  // namespace account

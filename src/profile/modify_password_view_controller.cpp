/*
 * Runs the password change on one text field, with the wizard deciding and the screen carrying
 * out. Typed text is stored in the wizard when an edit ends; a button press goes from
 * clickRightButton through send to the cloud, and the answer comes back through replied to
 * showOutcome. Step, values and busy flag live in the wizard, and the widgets are refilled from it
 * after each change of step. The widgets are null until viewDidLoad has run, so it has to come
 * before the methods that fill or place them.
 */
#include "profile/modify_password_view_controller.h"

#include <QMouseEvent>

#include "account/app_messages.h"
#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "profile/held_reply.h"

namespace profile {
namespace {

// What each step shows, by string-table key.
struct StepLook {
  // Serves twice: as the heading and as the field's placeholder.
  const char* title;
  const char* description;
  const char* button;
};
// Indexed by the wizard's step, 0 to 2, so the rows must keep the order of
// ModifyPasswordWizard::Step. A further step needs a row here and a wider range check in
// modifyDisplayViewWithStep.
constexpr StepLook kSteps[] = {
    {"ModifyPWDViewLanguage4", "ModifyPWDViewLanguage5", "ModifyPWDViewLanguage2"},
    {"ModifyPWDViewLanguage7", "ModifyPWDViewLanguage8", "ModifyPWDViewLanguage2"},
    {"ModifyPWDViewLanguage9", "ModifyPWDViewLanguage8", "ModifyPWDViewLanguage3"},
};

// The width is set later by layoutViews, so a long translation gets a smaller font instead of
// being cut off.
ui::Label* shrinkingLabel(QWidget* parent, qreal size, const QColor& color) {
  auto* label = new ui::Label(parent);
  label->setFont(ui::Style::systemFont(size));
  label->setTextColor(color);
  label->setBackgroundColor(Qt::transparent);
  label->setAlignment(Qt::AlignHCenter);
  label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

}  // namespace

ModifyPasswordViewController::ModifyPasswordViewController() = default;

ModifyPasswordViewController::~ModifyPasswordViewController() {
  DLOG("ModifyPasswordViewController released");
}

void ModifyPasswordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setTitle(platform::Strings::get("ModifyPWDViewLanguage1"));

  rightButton_ = new ui::Button;
  rightButton_->setBackgroundColor(Qt::transparent);
  rightButton_->resize(ui::Style::kScreenWidth / 4, ui::Style::kNavigationBarHeight);
  rightButton_->setTitleColor(Qt::white);
  // Alpha 110 of 255 leaves the title about 43 % opaque while a request is out.
  rightButton_->setTitleColor(QColor(255, 255, 255, 110), ui::Button::Disabled);
  connect(rightButton_, &ui::Button::clicked, this, [this] { clickRightButton(); });
  ui::KeyboardNavigation::setKeyRole(*rightButton_, ui::KeyboardNavigation::KeyRole::Default);
  navigationItem()->setRightBarButtonItem(rightButton_);

  titleLabel_ = shrinkingLabel(this, 17, Qt::black);
  desLabel_ = shrinkingLabel(this, 15, Qt::gray);
  textField_ = new ui::TextField(this);
  textField_->setFrame(false);
  textField_->setTextColor(Qt::black);
  textField_->setAlignment(Qt::AlignCenter);
  textField_->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText |
                                  Qt::ImhNoAutoUppercase);
  // From here on the field reports keystrokes and the end of an edit to this class, which is how
  // text reaches the wizard.
  textField_->setDelegate(this);
  // Every step asks for a password: none shows in clear.
  textField_->setSecureTextEntry(true);
  line_ = new ui::View(this);
  line_->setBackgroundColor(QColor(211, 211, 211));
  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  indicatorView_->setColor(Qt::black);

  // Both calls dereference the widgets made above, so they stay last.
  modifyDisplayViewWithStep();
  layoutViews();
}

void ModifyPasswordViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before the view is loaded, while the widget pointers are still null.
  if (isViewLoaded()) layoutViews();
}

// Stacks the widgets from the top, each placed from the one above. QRect::bottom() is the last row
// inside a rectangle, so + 1 gives the first free one. With a width of 400 the labels are 320 wide
// at x 40; the title fills rows 20 to 43, the description starts at 49 and ends at 68, the field
// starts at 109, the line at 149, and the indicator sits at (180, 69).
void ModifyPasswordViewController::layoutViews() {
  const int w = width();
  const int labelWidth = qRound(0.8 * w);
  titleLabel_->setGeometry((w - labelWidth) / 2, 20, labelWidth, 24);
  desLabel_->setGeometry((w - labelWidth) / 2, titleLabel_->geometry().bottom() + 1 + 5, labelWidth,
                         20);
  const int fieldTop = desLabel_->geometry().bottom() + 1 + 40;
  textField_->setGeometry(40, fieldTop, w - 80, 40);
  line_->setGeometry(40, fieldTop + 40, w - 80, 2);
  const int gap = 40;
  indicatorView_->setGeometry((w - gap) / 2, fieldTop - gap, gap, gap);
}

void ModifyPasswordViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Only the indicator stops. The request goes on, and the wizard stays busy until its reply is
  // handled.
  stopIndicator();
}

// A press beside the field ends the edit, and so stores its text. Accepting the event keeps it
// from going on to the parent widget.
void ModifyPasswordViewController::mousePressEvent(QMouseEvent* event) {
  textField_->resignFirstResponder();
  event->accept();
}

// Made on first use. The screen keeps ownership, so the pointer is good only as long as the screen
// is.
TipsAlertView* ModifyPasswordViewController::tipsAlertView() {
  if (!tipsAlertView_) tipsAlertView_ = std::make_unique<TipsAlertView>();
  return tipsAlertView_.get();
}

void ModifyPasswordViewController::showTipsWithTips(const QString& text,
                                                    std::function<void()> followUp) {
  tipsAlertView()->showTipsThen(text, std::move(followUp));
}

void ModifyPasswordViewController::modifyDisplayViewWithStep() {
  const int64_t step = wizard_.step();
  // Guards both kSteps and the wizard's array of values, which are indexed with the same number.
  if (step < 0 || step > 2) return;
  const StepLook& look = kSteps[step];
  titleLabel_->setText(platform::Strings::get(look.title));
  desLabel_->setText(platform::Strings::get(look.description));
  rightButton_->setTitle(platform::Strings::get(look.button));
  // A step not edited yet shows an empty field; going back to a step brings its stored text back.
  textField_->setText(wizard_.value(step).value_or(QString()));
  textField_->setPlaceholderText(platform::Strings::get(look.title));
  updateButton();
  // The next step is typed at once.
  if (textField_->isVisible()) textField_->setFocus(Qt::OtherFocusReason);
}

// The busy flag is the one source of the enabled state, so this has to run after each wizard call
// that may change it.
void ModifyPasswordViewController::updateButton() {
  rightButton_->setEnabled(wizard_.buttonEnabled());
}

// The rule looks at the new text alone, so the range goes unused. Returning false keeps the field
// as it was, and the tip tells the user why.
bool ModifyPasswordViewController::shouldChangeCharactersInRange(ui::TextField*, int, int,
                                                                 const QString& replacement) {
  if (ModifyPasswordWizard::change(replacement)) return true;
  account::AppMessages::showMsg(platform::Strings::get("RegisterViewLanguage20"));
  return false;
}

// The text is filed under the wizard's current step. An edit therefore has to end before the step
// moves, or the text would land in the wrong value.
void ModifyPasswordViewController::textFieldDidEndEditing(ui::TextField* field) {
  wizard_.endEditing(field->text());
}

bool ModifyPasswordViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

// Holds the screen weakly, so a tip still on view does not keep it alive; if the screen is gone by
// then, nothing happens.
std::function<void()> ModifyPasswordViewController::showStepAfterTip() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  return [weak] {
    if (auto self = std::static_pointer_cast<ModifyPasswordViewController>(weak.lock()))
      self->modifyDisplayViewWithStep();
  };
}

void ModifyPasswordViewController::clickRightButton() {
  // Ending the edit stores the step's final text.
  if (textField_->isEditing()) textField_->resignFirstResponder();
  // The wizard has already moved its step or marked itself busy when this returns, so the cases
  // only carry the decision out.
  switch (wizard_.clickRightButton()) {
    case ModifyPasswordWizard::Action::CheckOldPassword:
      verifyOldPasswordIsCorrectWithOldPwd(wizard_.checkBody());
      break;
    case ModifyPasswordWizard::Action::Change:
      modifyPasswordWithParam(wizard_.changeBody());
      break;
    case ModifyPasswordWizard::Action::Advanced:
      modifyDisplayViewWithStep();
      break;
    case ModifyPasswordWizard::Action::Tip:
      // Only a confirmation that differs has a follow-up: the wizard is then back at the new
      // password, and the field is refilled after the tip.
      showTipsWithTips(platform::Strings::get(wizard_.tipKey()),
                       wizard_.followUp() ? showStepAfterTip() : std::function<void()>());
      break;
    case ModifyPasswordWizard::Action::None:
      break;
  }
  // Turns the button off if a request went out, and leaves it on if send dropped the request.
  updateButton();
}

void ModifyPasswordViewController::verifyOldPasswordIsCorrectWithOldPwd(const QByteArray& body) {
  DLOG("password check sent");
  send(body, false);
}

void ModifyPasswordViewController::modifyPasswordWithParam(const QByteArray& body) {
  send(body, true);
}

// Check and change use the same request; `change` only picks which wizard method reads the reply.
void ModifyPasswordViewController::send(const QByteArray& body, bool change) {
  const QString token = account::UserLoginModel::shareManager().token();
  if (token.isNull()) {
    // Clears the busy flag set by the press. Without this the button would stay off, as no reply
    // will come.
    wizard_.requestDropped();
    return;
  }
  if (!indicatorView_->isAnimating()) indicatorView_->startAnimating();
  // shared_from_this needs a screen owned by a shared_ptr and throws std::bad_weak_ptr otherwise.
  account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/password", token, body,
      heldReply<ModifyPasswordViewController>(
          std::static_pointer_cast<ModifyPasswordViewController>(shared_from_this()),
          [change](ModifyPasswordViewController& self, const account::CloudReply& reply) {
            self.replied(reply, change);
          }));
}

// Called on leaving and on each reply, so it has to accept an indicator that is missing or already
// stopped.
void ModifyPasswordViewController::stopIndicator() {
  if (indicatorView_ && indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

void ModifyPasswordViewController::replied(const account::CloudReply& reply, bool change) {
  stopIndicator();
  if (reply.error) DLOG("password change: %s", qPrintable(reply.error->text));
  // A failed exchange or a reply that is not JSON counts as unanswered: the wait ends, and step
  // and text stay as they are.
  const bool answered = !reply.error && reply.isJson();
  const auto message = answered ? account::CloudStatusReply::message(reply.data) : std::nullopt;
  // The wizard clears its busy flag here, so updateButton has to come after it.
  const auto outcome =
      change ? wizard_.changeReplied(answered, message) : wizard_.checkReplied(answered, message);
  updateButton();
  showOutcome(outcome);
}

// Without a tip the step is shown at once, as after an accepted old password. With a tip, the step
// or the closing waits until the tip is over, and closing wins if both are set.
void ModifyPasswordViewController::showOutcome(const ModifyPasswordWizard::Outcome& outcome) {
  if (!outcome.tipKey) {
    if (outcome.showStep) modifyDisplayViewWithStep();
    return;
  }
  std::function<void()> followUp;
  if (outcome.showStep) followUp = showStepAfterTip();
  if (outcome.close) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    followUp = [weak] {
      auto self = weak.lock();
      if (!self) return;
      // Pops only while this screen is on top; if the user has moved on during the tip, a pop
      // would take away another screen. The strong `self` keeps this one alive through the call.
      auto* nav = self->navigationController();
      if (nav && nav->topViewController() == self.get()) nav->popViewController(true);
    };
  }
  showTipsWithTips(platform::Strings::get(outcome.tipKey), std::move(followUp));
}

}  // namespace profile

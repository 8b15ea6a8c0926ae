/*
 * Shows a modal alert: a card with title, message, text fields and buttons over a dimmed
 * background. Actions and fields are collected first; viewDidLoad then turns them into widgets
 * once, so they have to be added before the view loads. Buttons and actions share their indexes,
 * which is how a click finds its action. Clicks and the keyboard's dismissal share the tapped_
 * flag, so an alert gives one answer. Layout runs after loading and again on every resize.
 */
#include "platform/ui/alert_controller.h"

#include <QPainter>

#include "platform/ui/button.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace ui {
namespace {

constexpr int kCardWidth = 270;
constexpr int kPadding = 20;
constexpr int kButtonHeight = 44;
constexpr int kFieldHeight = 28;

}  // namespace

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(const QString& title,
                                                                           const QString& message) {
  return std::make_shared<AlertController>(title, message);
}

AlertController::AlertController(const QString& title, const QString& message) : message_(message) {
  setTitle(title);
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

TextField* AlertController::addTextField() {
  // There is no card yet, so the field waits as a hidden child of the controller until viewDidLoad
  // moves it.
  auto* field = new TextField(this);
  field->hide();
  textFields_.push_back(field);
  return field;
}

void AlertController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!textFields_.empty()) textFields_.front()->setFocus();
}

Button* AlertController::buttonAt(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void AlertController::viewDidLoad() {
  auto* card = new View(this);
  card->setBackgroundColor(Style::surface());
  card->setCornerRadius(13);
  card_ = card;
  auto* titleLabel = new Label(title(), card_);
  // layoutCard finds the two labels by these object names, so the names must match there.
  titleLabel->setObjectName("title");
  titleLabel->setFont(Style::boldSystemFont(17));
  titleLabel->setTextColor(Style::textPrimary());
  titleLabel->setAlignment(Qt::AlignHCenter);
  titleLabel->setNumberOfLines(0);
  titleLabel->setVisible(!title().isEmpty());
  auto* messageLabel = new Label(message_, card_);
  messageLabel->setObjectName("message");
  messageLabel->setFont(Style::systemFont(13));
  messageLabel->setTextColor(Style::textPrimary());
  messageLabel->setAlignment(Qt::AlignHCenter);
  messageLabel->setNumberOfLines(0);
  messageLabel->setVisible(!message_.isEmpty());
  for (TextField* field : textFields_) {
    // Qt hides a widget when its parent changes, and the field was hidden from the start, so it
    // has to be shown again.
    field->setParent(card_);
    field->show();
  }
  const int preferred = defaultAction();
  for (int i = 0; i < static_cast<int>(actions_.size()); ++i) {
    const AlertAction& action = actions_[i];
    auto* button = new Button(card_);
    if (i == preferred)
      KeyboardNavigation::setKeyRole(*button, KeyboardNavigation::KeyRole::Default);
    button->setTitle(action.title);
    const bool cancel = action.style == AlertAction::Style::Cancel;
    button->setTitleFont(cancel ? Style::boldSystemFont(17) : Style::systemFont(17));
    button->setTitleColor(action.style == AlertAction::Style::Destructive ? Style::danger()
                                                                          : Style::accent());
    connect(button, &Button::clicked, this, [this, i] { tapped(i); });
    buttons_.push_back(button);
  }
  layoutCard();
}

// Picks the action for the default key, or -1 for none. A valid preferred index wins, then a lone
// Default action, then a sole action of whatever style, then the Cancel one. So {Cancel, Default}
// gives 1, {Destructive, Cancel} gives 1, and {Default, Default, Cancel} gives -1.
int AlertController::defaultAction() const {
  const int count = static_cast<int>(actions_.size());
  if (preferred_ >= 0 && preferred_ < count) return preferred_;
  int found = -1;
  int cancel = -1;
  for (int i = 0; i < count; ++i) {
    if (actions_[i].style == AlertAction::Style::Cancel) cancel = i;
    if (actions_[i].style != AlertAction::Style::Default) continue;
    if (found >= 0) return -1;  // a choice between equals: no key makes it
    found = i;
  }
  if (found >= 0) return found;
  return count == 1 ? 0 : cancel;
}

// Returns whether the request was dealt with. Cancel is pressed if there is one, otherwise a sole
// action; an alert without actions just closes. Several actions without a Cancel return false and
// leave the alert open, since the user has to choose.
bool AlertController::dismissWithKeyboard() {
  if (tapped_) return true;
  // As the button's own press, which is what the user then sees.
  auto press = [this](int index) {
    if (Button* button = buttonAt(index)) {
      button->click();
    } else {
      // Before viewDidLoad there are no buttons, so the action is taken directly.
      tapped(index);
    }
  };
  for (int i = 0; i < static_cast<int>(actions_.size()); ++i) {
    if (actions_[i].style != AlertAction::Style::Cancel) continue;
    press(i);
    return true;
  }
  if (actions_.size() == 1) {
    press(0);
    return true;
  }
  if (!actions_.empty()) return false;
  tapped_ = true;
  dismissViewController(true);
  return true;
}

void AlertController::tapped(int index) {
  if (tapped_) return;  // one answer per alert, even when a second tap beats the fade
  tapped_ = true;
  // The completion owns a copy of the handler and does not refer to the alert, so it does not
  // depend on the alert still being there when it runs. The handler may be empty, and calling an
  // empty std::function throws.
  std::function<void()> handler = actions_[index].handler;
  dismissViewController(true, [handler = std::move(handler)] {
    if (handler) handler();
  });
}

// Stacks everything from the top, with y as the running height. A 20-point title and one field
// give: title at 20, field at 48, buttons at 92, and with one row of buttons a card 136 high.
void AlertController::layoutCard() {
  if (!card_) return;
  const int inner = kCardWidth - 2 * kPadding;
  int y = kPadding;
  for (const char* name : {"title", "message"}) {
    auto* label = card_->findChild<Label*>(name);
    // isHidden reports an explicit hide. isVisible would also be false while the alert itself is
    // not yet on screen, and the labels would lose their place.
    if (label->isHidden()) continue;
    const int h = label->sizeThatFits({inner, 0}).height();
    label->setGeometry(kPadding, y, inner, h);
    y += h + 4;
  }
  for (TextField* field : textFields_) {
    y += 4;
    field->setGeometry(kPadding, y, inner, kFieldHeight);
    y += kFieldHeight;
  }
  // The last label already left a gap of 4, which counts towards the padding.
  y += kPadding - 4;
  const int n = static_cast<int>(buttons_.size());
  if (n == 2) {
    buttons_[0]->setGeometry(0, y, kCardWidth / 2, kButtonHeight);
    // The second button takes what the first leaves, so an odd card width would lose no point to
    // rounding.
    buttons_[1]->setGeometry(kCardWidth / 2, y, kCardWidth - kCardWidth / 2, kButtonHeight);
    y += kButtonHeight;
  } else {
    for (Button* button : buttons_) {
      button->setGeometry(0, y, kCardWidth, kButtonHeight);
      y += kButtonHeight;
    }
  }
  card_->setGeometry((width() - kCardWidth) / 2, (height() - y) / 2, kCardWidth, y);
  // Hairlines above the buttons and between two side by side.
  qDeleteAll(separators_);
  separators_.clear();
  for (Button* button : buttons_) {
    const QRect b = button->geometry();
    auto* line = new View(card_);
    line->setBackgroundColor(Style::separator());
    line->setGeometry(b.left(), b.top(), b.width(), 1);
    separators_.push_back(line);
    // Only the right button of a pair starts away from the left edge, so stacked buttons get no
    // upright line.
    if (b.left() > 0) {
      auto* upright = new View(card_);
      upright->setBackgroundColor(Style::separator());
      upright->setGeometry(b.left(), b.top(), 1, b.height());
      separators_.push_back(upright);
    }
  }
  // Children added to a parent that is already visible stay hidden until shown, as happens on each
  // layout after the first.
  for (QWidget* line : separators_) line->show();
}

void AlertController::resizeEvent(QResizeEvent*) { layoutCard(); }

void AlertController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Style::dimming());
}

}  // namespace ui

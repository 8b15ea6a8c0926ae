/*
 * Builds the overlay for a ringing call and runs the callbacks it was given when a button is
 * clicked. The constructor makes the children and resizeEvent() alone places them, so a new child
 * needs a line in both. Clicking neither hides nor deletes the panel; that is left to its owner.
 */
#include "platform/call_screen_panel.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/visual_effect_view.h"

namespace platform {
namespace {

constexpr int kButtonSide = 64;

}  // namespace

CallScreenPanel::CallScreenPanel(const QString& caller, const QString& appName,
                                 std::function<void()> decline, std::function<void()> answer) {
  // The widget is still hidden, so Qt holds the resize event back until it is shown; by then the
  // children that resizeEvent() uses exist.
  resize(ui::Style::kScreenWidth, ui::Style::kScreenHeight);
  // Made first: siblings stack in order of creation, so the labels and buttons lie above the blur.
  blur_ = new ui::VisualEffectView(this);
  callerLabel_ = new ui::Label(caller, this);
  callerLabel_->setTextColor(Qt::white);
  callerLabel_->setAlignment(Qt::AlignHCenter);
  callerLabel_->setFont(ui::Style::systemFont(30));
  callerLabel_->setAdjustsFontSizeToFitWidth(true);
  appLabel_ = new ui::Label(appName, this);
  appLabel_->setTextColor(QColor(255, 255, 255, 180));
  appLabel_->setAlignment(Qt::AlignHCenter);
  appLabel_->setFont(ui::Style::systemFont(17));
  declineButton_ = new ui::Button(this);
  declineButton_->setBackgroundImage(ui::Image::named(QStringLiteral("×")));
  connect(declineButton_, &ui::Button::clicked, this,
          [decline = std::move(decline)] { decline(); });
  answerButton_ = new ui::Button(this);
  answerButton_->setBackgroundImage(ui::Image::named(QStringLiteral("√")));
  connect(answerButton_, &ui::Button::clicked, this, [answer = std::move(answer)] { answer(); });
  using Keys = ui::KeyboardNavigation;
  Keys::setKeyRole(*declineButton_, Keys::KeyRole::Cancel);
  Keys::setKeyRole(*answerButton_, Keys::KeyRole::Default);
}

void CallScreenPanel::resizeEvent(QResizeEvent*) {
  const int w = width();
  const int h = height();
  blur_->setGeometry(rect());
  callerLabel_->setGeometry(20, h / 5, w - 40, 40);
  appLabel_->setGeometry(20, h / 5 + 46, w - 40, 24);
  const int top = h - 60 - kButtonSide;
  // The buttons are centred on one and three quarters of the width: at 320 wide their left edges
  // are 48 and 208.
  declineButton_->setGeometry(w / 4 - kButtonSide / 2, top, kButtonSide, kButtonSide);
  answerButton_->setGeometry(w * 3 / 4 - kButtonSide / 2, top, kButtonSide, kButtonSide);
}

}  // namespace platform

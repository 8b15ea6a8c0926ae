/*
 * Builds and styles the widgets that the set-up screens have in common, and leads back to the
 * device list. The functions keep no state: each works on the screen or button it is given, or
 * makes a widget under the given parent. A button is coloured in two steps, first
 * styleConfigButton when it is made, then roundConfigButton once it has its size.
 */
#include "onboarding/config_screen_parts.h"

#include "devices/view_controller.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "ui_foundation/my_image.h"

namespace onboarding {

void styleConfigScreen(ui::ViewController* screen) {
  screen->setTitle(platform::Strings::get("ConfigViewLanguage3"));
  QPalette palette = screen->palette();
  palette.setColor(QPalette::Window, Qt::white);
  screen->setPalette(palette);
}

void styleConfigButton(ui::Button* button) {
  button->setTitleColor(Qt::white);
  button->setCornerRadius(5);
}

// Call this after each layout, since the pictures and the radius come from the button's current
// size. A button 40 high gets radius 20, which replaces the 5 set by styleConfigButton.
void roundConfigButton(ui::Button* button) {
  const QRectF size(QPointF(), button->size());
  button->setCornerRadius(button->height() / 2.0);
  button->setBackgroundImage(ui::Image(MyImage::createImageWithColor(QColor(18, 150, 219), size)));
  button->setBackgroundImage(ui::Image(MyImage::createImageWithColor(Qt::gray, size)),
                             ui::Button::Highlighted);
}

ui::Button* configNextButton(QWidget* parent, std::function<void()> clicked) {
  auto* button = new ui::Button(parent);
  button->setTitle(platform::Strings::get("ConfigViewLanguage5"));
  styleConfigButton(button);
  // The parent is the connection's context, so the callback is disconnected when the parent is
  // destroyed and cannot run on a dead screen.
  QObject::connect(button, &ui::Button::clicked, parent, std::move(clicked));
  // Enter from the step's last field presses it.
  ui::KeyboardNavigation::setKeyRole(*button, ui::KeyboardNavigation::KeyRole::Default);
  return button;
}

ui::Label* configDescription(QWidget* parent, const QColor& color, const QString& text) {
  auto* label = new ui::Label(parent);
  label->setTextColor(color);
  label->setAlignment(Qt::AlignLeft);
  label->setNumberOfLines(0);
  label->setLineSpacing(10);
  label->setText(text);
  return label;
}

ConfigIndicatorView* configIndicator(QWidget* parent) {
  auto* indicator = new ConfigIndicatorView;
  // The panel's constructor takes no parent, so it is attached here; its size is left to the
  // screen's layout.
  indicator->setParent(parent);
  indicator->setBackgroundColor(Qt::white);
  indicator->hide();
  return indicator;
}

void setBackBarButton(ui::ViewController* screen, std::function<void()> clicked) {
  auto* back = new ui::Button;
  back->setImage(ui::Image::named("back_btn_w"));
  back->resize(44, 44);
  QObject::connect(back, &ui::Button::clicked, screen, std::move(clicked));
  screen->navigationItem()->setHidesBackButton(true);
  screen->navigationItem()->setLeftBarButtonItem(back);
}

// Finds the list by its type, so it works however many screens lie above it. Without a navigation
// controller, or without a list on the stack, nothing happens and the screen stays.
void popToDeviceList(ui::ViewController* screen) {
  auto* navigation = screen->navigationController();
  if (!navigation) return;
  for (const auto& shown : navigation->viewControllers()) {
    if (dynamic_cast<devices::ViewController*>(shown.get())) {
      navigation->popToViewController(shown.get(), true);
      // Leaves the loop at the first match, so the walk does not go on after the pop has changed
      // the stack.
      return;
    }
  }
}

// Builds the question without presenting it; that is the caller's part. goOn belongs to the
// default action and stop to the cancel action.
std::shared_ptr<ui::AlertController> noPasswordAlert(std::function<void()> goOn,
                                                     std::function<void()> stop) {
  auto alert = ui::AlertController::alertControllerWithTitle(
      QString(), platform::Strings::get("ConfigViewLanguage16"));
  alert->addAction({platform::Strings::get("ConfigViewLanguage17"), ui::AlertAction::Style::Default,
                    std::move(goOn)});
  alert->addAction({platform::Strings::get("ConfigViewLanguage18"), ui::AlertAction::Style::Cancel,
                    std::move(stop)});
  return alert;
}

}  // namespace onboarding

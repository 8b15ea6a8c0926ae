/*
 * Gives deriving screens a shared canvas colour and navigation bar. Loading the view sets the
 * palette and creates the back button, whose click goes through the virtual clickBaseBackButton(),
 * so an override decides how the screen is left. The title label is separate: the first title
 * creates it, whether or not the view has loaded.
 */
#include "ui_foundation/base_view_controller.h"

#include "platform/dlog.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"

BaseViewController::BaseViewController() = default;

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(236, 236, 236));
  setPalette(palette);
  setAutoFillBackground(true);

  // The item's own back button is hidden so that the left bar button set below is the one way back
  // shown.
  navigationItem()->setHidesBackButton(true);
  backButton_ = new ui::Button;
  backButton_->resize(44, 44);
  backButton_->setImage(ui::Image::named(QStringLiteral("back_btn_w")));
  connect(backButton_, &ui::Button::clicked, this, [this] { clickBaseBackButton(backButton_); });
  navigationItem()->setLeftBarButtonItem(backButton_);
}

void BaseViewController::setTitle(const QString& title) {
  ui::ViewController::setTitle(title);
  customTitleLabel()->setText(title);
  customTitleLabel()->sizeToFit();
}

ui::Label* BaseViewController::customTitleLabel() {
  if (!customTitleLabel_) {
    customTitleLabel_ = new ui::Label;
    customTitleLabel_->setFont(ui::Style::systemFont(20));
    customTitleLabel_->setTextColor(Qt::white);
    customTitleLabel_->setAlignment(Qt::AlignHCenter);
    customTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    navigationItem()->setTitleView(customTitleLabel_);
  }
  return customTitleLabel_;
}

// Later titles are written into the given label. After a null one, the next customTitleLabel()
// call makes a fresh label.
void BaseViewController::setCustomTitleLabel(ui::Label* label) {
  customTitleLabel_ = label;
  navigationItem()->setTitleView(label);
}

void BaseViewController::setHideBackButton(bool hide) {
  hideBackButton_ = hide;
  if (backButton_) backButton_->setHidden(hide);
}

void BaseViewController::clickBaseBackButton(QObject*) {
  DLOG("clickBackButton +++++");
  ui::NavigationController* nav = navigationController();
  // Outside a navigation stack there is nothing to pop, so the press has no effect.
  if (nav && !nav->viewControllers().empty()) nav->popViewController(true);
}

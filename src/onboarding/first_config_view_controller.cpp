/*
 * Shows the instructions of the first set-up step and pushes the hotspot screen when the button is
 * clicked. The add flag and the device model are copied to the next screen before the push, so
 * they are in place when it appears.
 */
#include "onboarding/first_config_view_controller.h"

#include "onboarding/config_screen_parts.h"
#include "onboarding/second_ap_config_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

namespace onboarding {

FirstConfigViewController::FirstConfigViewController() = default;

void FirstConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  styleConfigScreen(this);
  desLabel_ = configDescription(this, Qt::gray, platform::Strings::get("ConfigViewLanguage19"));
  nextButton_ = configNextButton(this, [this] { clickNextButton(); });
  layoutViews();
}

void FirstConfigViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the label and the button, which are null until
  // then.
  if (isViewLoaded()) layoutViews();
}

// At 375 by 667, a text 60 high is placed at (37, 263), centred 40 above the middle. The button
// gets its geometry before it is rounded, because the rounding reads its size.
void FirstConfigViewController::layoutViews() {
  const int w = qRound(width() * 0.8);
  const int h = desLabel_->sizeThatFits(QSize(w, 0)).height();
  desLabel_->setGeometry((width() - w) / 2, height() / 2 - 40 - h / 2, w, h);
  nextButton_->setGeometry(20, height() - 60 - 40, std::max(0, width() - 40), 40);
  roundConfigButton(nextButton_);
}

void FirstConfigViewController::clickNextButton() {
  auto next = std::make_shared<SecondApConfigViewController>();
  next->setIsAddDevice(isAddDevice_);
  next->setDeviceModel(deviceModel_);
  if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace onboarding

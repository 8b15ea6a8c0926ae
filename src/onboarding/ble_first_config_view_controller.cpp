/*
 * Shows the instruction view over the whole screen and, when its button is clicked, pushes the
 * next setup screen with the same device model. The view is built on first use and kept.
 */
#include "onboarding/ble_first_config_view_controller.h"

#include <QPointer>

#include "onboarding/config_screen_parts.h"
#include "onboarding/zb_second_ble_config_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

namespace onboarding {

ConfigExplainView* BLEFirstConfigViewController::explainView() {
  if (!explainView_) {
    // The view stores this callback, so it holds a weak pointer and does nothing once the screen
    // is gone.
    QPointer<BLEFirstConfigViewController> weak(this);
    explainView_ = ConfigExplainView::loadXIBWithBlock([weak] {
      if (weak) weak->clickNextButton();
    });
    explainView_->setParent(this);
  }
  return explainView_;
}

void BLEFirstConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  styleConfigScreen(this);
  explainView()->setGeometry(rect());
  explainView()->show();
}

void BLEFirstConfigViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // Tests the field instead of calling explainView(), so an early resize does not build the view.
  if (explainView_) explainView_->setGeometry(rect());
}

void BLEFirstConfigViewController::clickNextButton() {
  auto next = std::make_shared<ZbSecondBleConfigViewController>();
  next->setDeviceModel(deviceModel_);
  if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace onboarding

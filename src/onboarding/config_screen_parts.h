#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "onboarding/config_indicator_view.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace onboarding {

// The set-up screens' common title on a white ground.
void styleConfigScreen(ui::ViewController* screen);
// The next button of the set-up screens: a white title on a blue pill, grey while pressed.
void styleConfigButton(ui::Button* button);
// Gives the button its background pictures at its laid-out size and rounds its ends.
void roundConfigButton(ui::Button* button);
// That button titled "next", calling `clicked`.
ui::Button* configNextButton(QWidget* parent, std::function<void()> clicked);
// The explanation under a screen's fields, wrapped, in `color`.
ui::Label* configDescription(QWidget* parent, const QColor& color, const QString& text);
// The white waiting panel with its countdown, hidden until a run starts.
ConfigIndicatorView* configIndicator(QWidget* parent);
// The white back arrow in the bar's left, in place of the bar's own, calling `clicked`.
void setBackBarButton(ui::ViewController* screen, std::function<void()> clicked);
// Back to the device list the set-up started from, when it is on the screen's stack.
void popToDeviceList(ui::ViewController* screen);
// Asks whether to set up with an empty password: the user goes on without one or stops.
std::shared_ptr<ui::AlertController> noPasswordAlert(std::function<void()> goOn,
                                                     std::function<void()> stop);

}  // namespace onboarding

#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/ui/alert_controller.h"

namespace ui {

// The share sheet's face: one button for each target the system's share sheet offers
// (platform::ShareSheet), in its order, and Cancel. `chosen` runs once the chooser is gone,
// with the target picked, or an empty one for Cancel. The caller presents it.
std::shared_ptr<AlertController> shareChooser(std::function<void(const QString& activity)> chosen);

// What a share target is called on its button.
QString shareActivityTitle(const QString& activity);

}  // namespace ui

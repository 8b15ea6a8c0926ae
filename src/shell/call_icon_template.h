#pragma once

#include <QByteArray>

namespace shell {

// The app's icon as the call screen shows it beside a call ("AppIcon40x40"), as PNG; empty
// when the picture is missing.
QByteArray callIconTemplate();

}  // namespace shell

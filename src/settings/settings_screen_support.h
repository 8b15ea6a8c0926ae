#pragma once

#include <QString>

namespace settings {

// What the device's settings screens share, kept below all of them.
class SettingsScreenSupport {
 public:
  // A tip over whatever the key window shows, on the main queue.
  static void showTipsWithString(const QString& text);
  // Closes the process's relay session to the device, as a settings screen does when it goes.
  static void closeDeviceSession();
};

}  // namespace settings

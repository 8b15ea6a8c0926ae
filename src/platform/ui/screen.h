#pragma once

#include <QSize>

namespace ui {

// The phone's main screen, as far as the app uses it: its bounds and its brightness are the key
// window's own (Window::setBrightness). Main thread.
class Screen {
 public:
  // The key window's size in points; the phone's portrait size while there is none.
  static QSize size();

  // 0.0 to 1.0; 1.0 while there is no key window.
  static double brightness();
  // Clamped to 0.0 to 1.0; nothing happens without a key window.
  static void setBrightness(double brightness);
};

}  // namespace ui

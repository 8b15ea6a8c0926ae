#pragma once

namespace ui {

// The phone's main screen, as far as the app uses it: its brightness is the key window's own
// (Window::setBrightness). Main thread.
class Screen {
 public:
  // 0.0 to 1.0; 1.0 while there is no key window.
  static double brightness();
  // Clamped to 0.0 to 1.0; nothing happens without a key window.
  static void setBrightness(double brightness);
};

}  // namespace ui

#pragma once

namespace ui {

class Window;

// The window's keys for leaving things, as a desktop user expects them. Escape closes the
// pop-up in front (an alert as its Cancel button does, any other overlay as a click beside its
// card does), else turns a landscape window back upright, else goes back on a pushed screen as
// its back button does. Alt+Left only goes back. Each returns whether it did something.
class KeyboardNavigation {
 public:
  static bool escape(Window& window);
  static bool goBack(Window& window);
  // Installs both keys on `window`.
  static void install(Window& window);
};

}  // namespace ui

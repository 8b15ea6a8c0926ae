#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace screens {

// Where one picture is taken: a fresh phone-sized key window, shown on the program's display
// (Xvfb under `make screens`).
class Stage {
 public:
  Stage();
  ui::Window& window() { return window_; }
  // Runs the main loop so that animations and queued work finish before the picture.
  void settle(int ms = 450);

 private:
  ui::Window window_;
};

// Runs the main loop for about `ms` milliseconds.
void spin(int ms);

using Render = std::function<void(Stage&)>;

struct Entry {
  std::string name;
  Render render;
};

// Every registered screen, in the order of registration.
std::vector<Entry>& registry();

// Registers one picture at start-up. Each area keeps its own `<area>_screens.cpp` here with
// one registrar per picture:
//   static screens::Registrar tip("tip", [](screens::Stage& stage) { ... });
// The picture is saved as `<name>.png`; names start with the area ("ui_", "account_", …).
struct Registrar {
  Registrar(std::string name, Render render);
};

}  // namespace screens

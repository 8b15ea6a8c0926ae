/*
 * Answers for the size and brightness from whichever window is key at the moment of the call and
 * keeps no state, so two calls may concern different windows.
 */
#include "platform/ui/screen.h"

#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace ui {

QSize Screen::size() {
  const Window* window = Window::keyWindow();
  return window ? window->size() : QSize(Style::kScreenWidth, Style::kScreenHeight);
}

double Screen::brightness() {
  const Window* window = Window::keyWindow();
  return window ? window->brightness() : 1.0;
}

void Screen::setBrightness(double brightness) {
  if (Window* window = Window::keyWindow()) window->setBrightness(brightness);
}

}  // namespace ui

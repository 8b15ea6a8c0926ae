#include "screen_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "shell/root_tab_bar_controller.h"

namespace screens {

Stage::Stage() {
  // Every screen under the bars the app sets up as it starts.
  RootTabBarController::setNavigationBarAppearance();
  window_.makeKeyAndVisible();
  // On a real display the window is mapped a moment later: screens start their animations
  // on a window that is on screen, as the phone's always is.
  QElapsedTimer clock;
  clock.start();
  while (!(window_.windowHandle() && window_.windowHandle()->isExposed()) &&
         clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

void Stage::settle(int ms) { spin(ms); }

void spin(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

Registrar::Registrar(std::string name, Render render) {
  registry().push_back({std::move(name), std::move(render)});
}

}  // namespace screens

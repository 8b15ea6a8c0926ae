#include "screen_registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace screens {

Stage::Stage() { window_.makeKeyAndVisible(); }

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

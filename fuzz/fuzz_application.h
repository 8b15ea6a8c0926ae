// The application object a fuzz program makes at its first input and keeps for the process:
// Qt wants one before most of its objects. Widgets and pictures draw offscreen.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>
#include <type_traits>

template <class Application>
Application& startApplication(const char* name) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};  // Qt never writes into it
  static Application* app = [] {
    if constexpr (!std::is_same_v<Application, QCoreApplication>)
      qputenv("QT_QPA_PLATFORM", "offscreen");
    return new Application(argc, argv);
  }();
  return *app;
}

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/testing/own_network.h"
#include "platform/testing/wait.h"

#if defined(__SANITIZE_THREAD__)
#include <QDBusConnection>

// Thread-sanitizer runs only. Test runs have no session bus, yet Qt's accessibility bridge asks
// for one as the first window shows, and Qt starts its D-Bus thread to find out. That thread and
// main hand Qt's own events and objects over under Qt's futex locks, which the sanitizer cannot
// see, so it reports races inside Qt alone. Answered here, the bus is absent without the thread:
// what Qt would find in these runs anyway. Qt's own libraries call this through their PLT.
QDBusConnection QDBusConnection::sessionBus() { return QDBusConnection(QString()); }
#endif

int main(int argc, char** argv) {
  platform::testing::useOwnNetwork();
  platform::testing::useTemporaryHome();
  // Widgets render offscreen unless a test run provides a display for OpenGL.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return platform::testing::endTestRun(RUN_ALL_TESTS());
}

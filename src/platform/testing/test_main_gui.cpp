#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <QApplication>
#include <QFontDatabase>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/own_network.h"
#include "platform/testing/wait.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__)
#include <QDBusConnection>

// Thread-sanitizer runs only. Test runs have no session bus, yet Qt's accessibility bridge asks
// for one as the first window shows, and Qt starts its D-Bus thread to find out. That thread and
// main hand Qt's own events and objects over under Qt's futex locks, which the sanitizer cannot
// see, so it reports races inside Qt alone. Answered here, the bus is absent without the thread:
// what Qt would find in these runs anyway. Qt's own libraries call this through their PLT.
QDBusConnection QDBusConnection::sessionBus() { return QDBusConnection(QString()); }
#endif

namespace {

// Mesa's GL driver keeps process-wide state in its own globals and is unloaded when the display
// closes, before the leak check: that state would then be reported as leaked, with frames in a
// library no longer there (so no suppression can name it). Kept loaded, it stays reachable.
// Opened after the walk of the loaded modules, not from it: the walk holds the loader's lock, and
// a sanitizer's dlopen takes its own module lock, which a thread loading a library (Qt's TLS
// backend for a late request) holds while it waits for the loader's lock.
void keepGlDriversLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const char* name = info->dlpi_name;
        const size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) {
          static_cast<std::vector<std::string>*>(found)->emplace_back(name);
        }
        return 0;
      },
      &drivers);
  for (const auto& driver : drivers)
    dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// Leak-checked runs only. Fontconfig keeps blocks from its start that nothing points to. Found by
// the leak check, their stacks were symbolised to match their suppression: about half a second
// of CPU at the end of every test with a window. Read once here with the check looking away,
// they are not found.
void readFontsOnce() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler fontconfigsOwn;
  QFontDatabase::families();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::useOwnNetwork();
  platform::testing::useTemporaryHome();
  // Widgets render offscreen unless a test run provides a display for OpenGL.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  readFontsOnce();
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  keepGlDriversLoaded();
  return platform::testing::endTestRun(failed);
}

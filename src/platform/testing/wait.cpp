#include "platform/testing/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/main_queue.h"

#if defined(__SANITIZE_ADDRESS__)
#define PORCHLIGHT_ASAN 1
#define PORCHLIGHT_TSAN 0
#elif defined(__SANITIZE_THREAD__)
#define PORCHLIGHT_ASAN 0
#define PORCHLIGHT_TSAN 1
#elif defined(__has_feature)
#define PORCHLIGHT_ASAN __has_feature(address_sanitizer)
#define PORCHLIGHT_TSAN __has_feature(thread_sanitizer)
#else
#define PORCHLIGHT_ASAN 0
#define PORCHLIGHT_TSAN 0
#endif
#if PORCHLIGHT_ASAN
#include <sanitizer/lsan_interface.h>
#endif
#if PORCHLIGHT_TSAN
#include <atomic>

namespace {
std::atomic<int> tsanReports{0};
}

// The thread sanitizer calls this for every report it prints (not for suppressed ones), so a run
// that ends without the exit teardown still fails on one.
extern "C" void __tsan_on_report(const void*) { ++tsanReports; }
#endif

namespace platform::testing {
namespace {

QTemporaryDir* temporaryHome = nullptr;

// A thread-sanitizer report is symbolized before its suppressions are matched, and the first one
// of a program (Qt's X11 queue, scripts/tsan.supp) reads the program's debug lines on the thread
// that met it: on a loaded machine that held the GUI thread for over 20 s in the midst of a test.
constexpr int kGuardScale = PORCHLIGHT_TSAN ? 3 : 1;

void runEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > qint64(timeoutMs) * kGuardScale) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

bool waitOffMain(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > qint64(timeoutMs) * kGuardScale) return done();
    QThread::msleep(1);
  }
  return true;
}

bool drainMainQueue(int timeoutMs) {
  // The main queue runs its work in order, so this marker runs after all that came before it.
  auto reached = std::make_shared<bool>(false);
  MainQueue::async([reached] { *reached = true; });
  if (!waitUntil([&] { return *reached; }, timeoutMs)) return false;
  // Then what Qt itself had queued: calls, updates and deferred deletions.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

void quietFor(int ms) { runEventsFor(ms); }

void fingerPause(int ms) { runEventsFor(ms); }

void useTemporaryHome() {
  static QTemporaryDir home;
  temporaryHome = &home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
}

int endTestRun(int result) {
  // Every process ends here, skipping the exit teardown: test programs keep their simulated world
  // for the whole run, and its server threads go on serving while exit handlers free what they
  // use. A client's late connection then reaches a TLS server after OpenSSL's own exit handler
  // cleaned up, and the crash report that follows can hang against the leak check. Qt's teardown
  // races them the same way (a server may still draw a picture), and Qt 6.4's PulseAudio engine
  // disconnects there without its main loop's lock. Closing its X11 connection, Qt also frees the
  // events its reader thread queued after a join through its own futex, which the thread
  // sanitizer cannot see.
#if PORCHLIGHT_ASAN
  __lsan_do_leak_check();
#endif
#if PORCHLIGHT_TSAN
  // The sanitizer's own exit status for a run that reported.
  if (tsanReports > 0 && result == 0) result = 66;
#endif
  if (temporaryHome) temporaryHome->remove();
  std::fflush(nullptr);
  std::_Exit(result);
}

}  // namespace platform::testing

/*
 * Turns termination signals into an ordinary quit: the handler writes one byte to a pipe, and a
 * notifier in the main loop reads it and calls quit().
 */
#include "quit_on_signal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {
// Global because a signal handler cannot capture anything.
int wakeFds[2] = {-1, -1};
}

void quitOnSignals() {
  if (::pipe(wakeFds) != 0) return;
  // Needs the application object, which owns the notifier.
  auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte;
    if (::read(wakeFds[0], &byte, 1) == 1) QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = [](int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(wakeFds[1], &byte, 1);
  };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The session's end at log-out.
  sigaction(SIGHUP, &action, nullptr);
}

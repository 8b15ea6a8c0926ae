#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform::testing {

// A helper daemon (a message bus, an mDNS responder) that ends with the test program even when
// the program crashes or skips its teardown, so that no stray daemon holds a pid file or a bus
// for the next program.
void endWithThisProcess(QProcess& child);

// A helper daemon started with posix_spawn: once Qt 6.4's QProcess has started a child, the
// thread sanitizer no longer sees the races of the thread that started it. It ends with the
// thread that made it (the test's main thread), as endWithThisProcess; its output goes to a file.
class SpawnedDaemon {
 public:
  // `command` is a program found on the path and its arguments.
  SpawnedDaemon(const QStringList& command, const QString& outputFile);
  // Terminates the daemon and waits for it.
  ~SpawnedDaemon();
  SpawnedDaemon(const SpawnedDaemon&) = delete;
  SpawnedDaemon& operator=(const SpawnedDaemon&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // What it has written to its standard output and error so far.
  QByteArray output() const;

 private:
  pid_t pid_ = -1;
  QString outputFile_;
};

}  // namespace platform::testing

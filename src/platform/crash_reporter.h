#pragma once

#include <QString>

namespace platform {

// On a fatal signal the stack goes into a file in the app data folder, beside a copy of the
// process's memory map; the next start turns the two into a readable report (function, file and
// line per frame) in the log. Nothing is uploaded: there is no crash server.
class CrashReporter {
 public:
  // At launch: reports what the last run left, then watches this one.
  static void start(const QString& folder);
  // Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT.
  static void install(const QString& folder);
  // The report of a crash the dump in `folder` holds, written to the log and to
  // "crash-report.txt" there; the dump is removed. Empty when there was none.
  static QString reportPrevious(const QString& folder);
};

}  // namespace platform

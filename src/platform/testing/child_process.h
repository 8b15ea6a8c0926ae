#pragma once

#include <QProcess>

namespace platform::testing {

// A helper daemon (a message bus, an mDNS responder) that ends with the test program even when
// the program crashes or skips its teardown, so that no stray daemon holds a pid file or a bus
// for the next program.
void endWithThisProcess(QProcess& child);

}  // namespace platform::testing

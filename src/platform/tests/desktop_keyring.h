#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

#include "platform/testing/child_process.h"
#include "private_bus.h"

namespace platform::testing {

// A bus the test process keeps until it ends, its session bus from then on: glib's connection
// under libsecret ends the process (SIGTERM) when its session bus goes away. Its folder lies in
// the test's home, removed at the end.
PrivateBus& processBus();

// A desktop's keyring: gnome-keyring's Secret Service on a bus of the test's own (a process
// bus), its login keyring made and unlocked at start.
class DesktopKeyring {
 public:
  DesktopKeyring();
  bool ready() const { return ready_; }
  // What the daemon said, for a failure's message.
  QByteArray log() const { return daemon_ ? daemon_->output() : QByteArray(); }

 private:
  QTemporaryDir dir_;
  PrivateBus& bus_;
  std::unique_ptr<SpawnedDaemon> daemon_;
  bool ready_ = false;
};

}  // namespace platform::testing

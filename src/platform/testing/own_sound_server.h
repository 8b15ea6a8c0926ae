#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace platform::testing {

class SpawnedDaemon;

// A PulseAudio server of the test's own (a null sink, its monitor as the microphone, as
// scripts/test-env.sh sets up), which the test may stop and start again at the same address: a
// desktop's sound server going away and coming back. Never the shared server of test-env.sh,
// which the tests beside this one use. Point the process at it (`use`) before its first sound:
// Qt connects to the server named then, and reconnects to the same address.
class OwnSoundServer {
 public:
  OwnSoundServer();
  ~OwnSoundServer();
  OwnSoundServer(const OwnSoundServer&) = delete;
  OwnSoundServer& operator=(const OwnSoundServer&) = delete;

  // Starts the server and waits until it takes clients; false if it does not.
  bool start();
  // Ends the server (SIGTERM, as a desktop's session ends it) and waits until it has gone.
  void stop();
  bool running() const { return daemon_ != nullptr; }
  // PULSE_SERVER for it.
  QString address() const;
  // Sets PULSE_SERVER of this process to it.
  void use() const;
  // What the server wrote while it ran, for a failing test's message.
  QByteArray log() const;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<SpawnedDaemon> daemon_;
};

}  // namespace platform::testing

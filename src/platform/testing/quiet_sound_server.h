#pragma once

#include <QByteArray>
#include <optional>

namespace platform::testing {

// The second sound server of scripts/test-env.sh, held by one test at a time: for a test that
// counts everything its microphone hears or changes the server's settings, which the tests
// playing beside it on the shared server would spoil or suffer. Waits for the server, points
// this process's sound at it (a process connects to the server named when its first sound
// starts) and holds it until destroyed, when the sound started afterwards goes to the shared
// server again. Where test-env.sh runs none, nothing changes.
class QuietSoundServer {
 public:
  QuietSoundServer();
  ~QuietSoundServer();
  QuietSoundServer(const QuietSoundServer&) = delete;
  QuietSoundServer& operator=(const QuietSoundServer&) = delete;

 private:
  int lock_ = -1;
  std::optional<QByteArray> shared_;
};

}  // namespace platform::testing

/*
 * Redirects PULSE_SERVER to a second server while holding an exclusive file lock, which makes
 * other test processes wait their turn.
 */
#include "platform/testing/quiet_sound_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QtGlobal>

namespace platform::testing {

QuietSoundServer::QuietSoundServer() {
  const QByteArray server = qgetenv("PORCHLIGHT_QUIET_PULSE_SERVER");
  const QByteArray lock = qgetenv("PORCHLIGHT_QUIET_PULSE_LOCK");
  if (server.isEmpty() || lock.isEmpty()) return;
  lock_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX);
  shared_ = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", server);
}

QuietSoundServer::~QuietSoundServer() {
  if (shared_) qputenv("PULSE_SERVER", *shared_);
  // Closing the descriptor releases the lock, after the environment has been put back.
  if (lock_ >= 0) ::close(lock_);
}

}  // namespace platform::testing

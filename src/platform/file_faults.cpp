/*
 * Keeps the paths already reported and the messages waiting for a teller in one mutex-guarded
 * state.
 */
#include "platform/file_faults.h"

#include <QSet>
#include <QStringList>
#include <mutex>

namespace platform {
namespace {

struct State {
  std::mutex mutex;
  QSet<QString> reported;
  QStringList waiting;
  std::function<void(const QString&)> teller;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void FileFaults::report(const QString& path, const QString& message) {
  State& s = state();
  std::function<void(const QString&)> teller;
  {
    std::lock_guard lock(s.mutex);
    // Only the path counts: a second fault in the same file is dropped even with another message.
    if (s.reported.contains(path)) return;
    s.reported.insert(path);
    if (!s.teller) {
      s.waiting.append(message);
      return;
    }
    // Copied so that it can be called after the lock is released; a teller may then report or set
    // a teller itself.
    teller = s.teller;
  }
  teller(message);
}

void FileFaults::setTeller(std::function<void(const QString& message)> teller) {
  State& s = state();
  QStringList waiting;
  {
    std::lock_guard lock(s.mutex);
    s.teller = teller;
    if (teller) waiting.swap(s.waiting);
  }
  for (const QString& message : waiting) teller(message);
}

}  // namespace platform

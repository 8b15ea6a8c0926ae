/*
 * Puts a pipe, a folder or a file at a path where the code under test expects to read a file. For
 * a pipe, a thread wakes at intervals to release a blocked reader, until the destructor stops it.
 */
#include "platform/testing/pipe_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>

namespace platform::testing {

PipeInPlace::PipeInPlace(const QString& path, int patienceMs) : path_(path) {
  made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
  if (made_) rescuer_ = std::thread([this, patienceMs] { rescue(patienceMs); });
}

// The flag is set under the mutex so that the thread cannot miss the wake-up, and the thread is
// joined before the pipe is removed.
PipeInPlace::~PipeInPlace() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (rescuer_.joinable()) rescuer_.join();
  if (made_) QFile::remove(path_);
}

void PipeInPlace::rescue(int patienceMs) {
  const QByteArray name = QFile::encodeName(path_);
  auto wait = std::chrono::milliseconds(patienceMs);
  std::unique_lock lock(mutex_);
  while (!stop_.wait_for(lock, wait, [this] { return stopping_; })) {
    // Succeeds only while a reader has the pipe open or waits to.
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      rescued_ = true;
      ::close(fd);
    }
    // The patience applies to the first wait only; later readers are released within about 100 ms.
    wait = std::chrono::milliseconds(100);
  }
}

StandIn::StandIn(const QString& path, Kind kind, const QByteArray& bytes) {
  switch (kind) {
    case Kind::Pipe:
      made_ = pipe_.emplace(path).made();
      break;
    case Kind::Folder:
      made_ = QDir().mkpath(path);
      break;
    case Kind::File: {
      QFile file(path);
      made_ = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
      break;
    }
  }
}

}  // namespace platform::testing

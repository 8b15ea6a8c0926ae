#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::testing {

// A named pipe where a file is expected. Code that opens it to read would wait for a writer for
// good, and hang the test: after `patienceMs` (a guard, never a speed check) the pipe is opened
// for writing and closed again, as often as needed, which ends such a wait with an empty read.
// rescued() tells that this was needed. The pipe is removed with this object.
class PipeInPlace {
 public:
  explicit PipeInPlace(const QString& path, int patienceMs = 10000);
  ~PipeInPlace();
  PipeInPlace(const PipeInPlace&) = delete;
  PipeInPlace& operator=(const PipeInPlace&) = delete;

  bool made() const { return made_; }
  bool rescued() const { return rescued_; }

 private:
  void rescue(int patienceMs);

  const QString path_;
  bool made_ = false;
  std::atomic<bool> rescued_{false};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread rescuer_;
};

// What stands where the code under test reads a file back: a file holding `bytes`, a folder,
// or a pipe (PipeInPlace, whose rescue tells that a read waited on it).
class StandIn {
 public:
  enum class Kind { File, Folder, Pipe };

  StandIn(const QString& path, Kind kind, const QByteArray& bytes = {});

  bool made() const { return made_; }
  bool waitedOnPipe() const { return pipe_ && pipe_->rescued(); }

 private:
  std::optional<PipeInPlace> pipe_;
  bool made_ = false;
};

}  // namespace platform::testing

#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace devsim {

// Runs jobs on a thread of its own at their time, as a device acts a while after a command.
// The thread starts with the first job; destruction drops the jobs still waiting and joins it.
// Safe from any thread, also from a job.
class JobTimer {
 public:
  JobTimer() = default;
  ~JobTimer();
  JobTimer(const JobTimer&) = delete;
  JobTimer& operator=(const JobTimer&) = delete;

  void later(int ms, std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace devsim

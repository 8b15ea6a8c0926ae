// Hand-over cost of a serial queue against a bare condition-variable hand-over.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/serial_queue.h"

// Times an empty task through SerialQueue::sync and, as the baseline, a request and its answer
// passed between two threads over one mutex and condition variable.
static void SerialQueueRoundTrip(benchmark::State& state) {
  platform::SerialQueue queue("bench");
  for (auto _ : state) queue.sync([] {});
}
BENCHMARK(SerialQueueRoundTrip);

static void BareConditionVariableRoundTrip(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  int request = 0, answer = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock lock(m);
    for (;;) {
      // Request and answer differ only while work is pending: 1 against 0 wakes the worker, which
      // copies the number back.
      cv.wait(lock, [&] { return stop || request != answer; });
      if (stop) return;
      answer = request;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(m);
    ++request;
    cv.notify_all();
    cv.wait(lock, [&] { return answer == request; });
  }
  {
    // Changed under the mutex, or the worker could miss the wake-up and the join would hang.
    std::lock_guard lock(m);
    stop = true;
  }
  cv.notify_all();
  worker.join();
}
BENCHMARK(BareConditionVariableRoundTrip);

BENCHMARK_MAIN();

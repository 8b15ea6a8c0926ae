// Proof that the thread sanitizer is live for work handed to the main thread. Each mode starts a
// thread that hands a task to the main queue; the task reads a plain int the thread writes.
//   async-race, after-race: the thread writes after the hand-over, so nothing orders the write
//     and the read: the sanitizer must report the race, whatever the suppressions say.
//   ordered: the thread writes before the hand-over, which orders the two: no report.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/main_queue.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "async-race" && mode != "after-race" && mode != "ordered") {
    std::fprintf(stderr, "usage: tsan_probe async-race|after-race|ordered\n");
    return 2;
  }
  int value = 0;  // plain on purpose
  int seen = -1;
  auto read = [&] {
    seen = value;
    app.quit();
  };
  std::thread writer([&] {
    if (mode == "ordered") value = 1;
    if (mode == "after-race") {
      platform::MainQueue::after(1, read);
    } else {
      platform::MainQueue::async(read);
    }
    if (mode != "ordered") value = 2;
  });
  app.exec();
  writer.join();
  std::printf("the main thread read %d\n", seen);
  return 0;
}

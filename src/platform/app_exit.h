#pragma once

#include <functional>

namespace platform {

// What must end before the application object and the process's statics go, whichever way the
// app ends: its main loop returning (Quit, SIGTERM, SIGINT), or the display going away, where
// Qt's X11 platform calls exit() from inside the loop and the statics go while every thread of
// ours still runs. Threads that outlive the screens that started them are ended here.
class AppExit {
 public:
  // Any thread. `work` runs once, on the main thread; work added later runs first.
  static void add(std::function<void()> work);
  // Main thread: runs the work added so far, and what it adds; a later call runs only what was
  // added since.
  static void run();
};

}  // namespace platform

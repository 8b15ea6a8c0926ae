#include "platform/app_exit.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

struct ExitWork {
  std::mutex mutex;
  std::vector<std::function<void()>> work;
};

// Never destroyed: what adds to it is kept for the whole run too.
ExitWork& exitWork() {
  static auto* work = new ExitWork;
  return *work;
}

}  // namespace

void AppExit::add(std::function<void()> work) {
  auto& all = exitWork();
  std::lock_guard lock(all.mutex);
  all.work.push_back(std::move(work));
}

void AppExit::run() {
  auto& all = exitWork();
  for (;;) {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(all.mutex);
      due.swap(all.work);
    }
    if (due.empty()) return;
    for (auto it = due.rbegin(); it != due.rend(); ++it) (*it)();
  }
}

}  // namespace platform

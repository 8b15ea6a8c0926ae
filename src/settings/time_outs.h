#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/main_queue.h"

namespace settings {

// One-shot time-outs of the settings screens, one per owner: the main queue's timers unless a
// test fires them itself.
class TimeOuts {
 public:
  virtual ~TimeOuts() = default;
  static std::shared_ptr<TimeOuts> shared();
  static void setShared(std::shared_ptr<TimeOuts> timeOuts);

  // Replaces the owner's running time-out.
  virtual void start(const void* owner, int ms, std::function<void()> fire);
  virtual void cancel(const void* owner);

 private:
  std::map<const void*, platform::TimerHandle> timers_;
};

}  // namespace settings

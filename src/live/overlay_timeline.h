#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

namespace live {

// The banner's sense of time: its slides and its delayed hide. The app runs them on the main
// loop; tests put a timeline here whose time they move on by hand.
class OverlayTimeline {
 public:
  // Stops what it was returned for; its completion never runs.
  using Cancel = std::function<void()>;

  virtual ~OverlayTimeline() = default;
  // Calls `step` with the progress from 0 to 1 over `ms`, then `done`.
  virtual Cancel animate(int ms, std::function<void(qreal)> step, std::function<void()> done) = 0;
  virtual Cancel after(int ms, std::function<void()> work) = 0;

  static std::shared_ptr<OverlayTimeline> mainLoop();
};

}  // namespace live

#pragma once

// Timing helpers of the benchmarks that run the main loop and draw widgets.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <vector>

#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"

// Runs the main loop for about `ms` milliseconds.
inline void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Scrolls `view` from top to bottom one brisk flick's step per frame, letting in between frames
// what finished meanwhile (picture loads); returns the frame times in ms.
inline std::vector<double> scrollThrough(ui::Window& window, ui::ScrollView& view) {
  constexpr int kStep = 24;  // points per frame
  std::vector<double> frames;
  const int end = std::max(0, view.contentSize().height() - view.height());
  for (int y = 0; y <= end; y += kStep) {
    QElapsedTimer t;
    t.start();
    view.setContentOffset({0, y});
    window.repaint();
    QCoreApplication::processEvents();
    frames.push_back(t.nsecsElapsed() / 1e6);
  }
  return frames;
}

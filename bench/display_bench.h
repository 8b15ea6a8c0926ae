// The main of the benchmarks that draw on an X display.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Runs the registered benchmarks on the display, in a home of their own, after `setUp`. Ends the
// process itself: Qt 6.4's PulseAudio engine may crash in the teardown of Qt's global objects.
inline int runOnDisplay(int argc, char** argv, const char* name,
                        const std::function<void()>& setUp = {}) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::printf("%s: needs an X display (run it under scripts/test-env.sh)\n", name);
    return 0;
  }
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  if (setUp) setUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  std::_Exit(0);
}

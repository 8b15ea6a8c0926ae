#include <gtest/gtest.h>

#include <QApplication>

#include "platform/testing/wait.h"

int main(int argc, char** argv) {
  platform::testing::useTemporaryHome();
  // Widgets render offscreen unless a test run provides a display for OpenGL.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return platform::testing::endTestRun(RUN_ALL_TESTS());
}

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/testing/own_network.h"
#include "platform/testing/wait.h"
#include "profile/web_engine_setup.h"

// The help page's tests: the web engine needs its setup before the application object, and no
// GPU (offscreen and Xvfb have none).
int main(int argc, char** argv) {
  platform::testing::useOwnNetwork();
  platform::testing::useTemporaryHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  profile::prepareWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return platform::testing::endTestRun(RUN_ALL_TESTS());
}

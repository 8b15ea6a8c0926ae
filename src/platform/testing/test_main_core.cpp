/*
 * Enters the separate network before Qt starts, because a user namespace can only be made while
 * single-threaded.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/testing/own_network.h"
#include "platform/testing/wait.h"

int main(int argc, char** argv) {
  platform::testing::useOwnNetwork();
  platform::testing::useTemporaryHome();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return platform::testing::endTestRun(RUN_ALL_TESTS());
}

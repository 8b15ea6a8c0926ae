/*
 * Starts this same program with a filter that selects only the running test, and turns the child's
 * result into expectations here.
 */
#include "platform/testing/rerun_in_child.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace platform::testing {

// The child runs the same test body, so the caller must recognise the child by its variables, or
// each child would start another.
void rerunCurrentTestWith(const std::vector<std::pair<QString, QString>>& variables) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : variables) environment.insert(name, value);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  ASSERT_TRUE(child.waitForFinished(120000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace platform::testing

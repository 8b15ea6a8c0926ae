#include "platform/crash_reporter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>

namespace {

[[gnu::noinline]] void crashInTheDoorbellHandler() { std::abort(); }

TEST(CrashReporter, ACrashedProcessLeavesAReportForTheNextStart) {
  QTemporaryDir folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::CrashReporter::install(folder.path());
    crashInTheDoorbellHandler();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);  // the signal still ends the process

  const QString report = platform::CrashReporter::reportPrevious(folder.path());
  EXPECT_NE(report.indexOf("crashInTheDoorbellHandler"), -1) << report.toStdString();
  EXPECT_NE(report.indexOf("crash_reporter_test.cpp"), -1) << report.toStdString();
  QFile saved(QDir(folder.path()).filePath("crash-report.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), report);
  // Reported once: the next start finds nothing.
  EXPECT_TRUE(platform::CrashReporter::reportPrevious(folder.path()).isEmpty());
}

TEST(CrashReporter, NoDumpNoReport) {
  QTemporaryDir folder;
  EXPECT_TRUE(platform::CrashReporter::reportPrevious(folder.path()).isEmpty());
  EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("crash-report.txt")));
}

}  // namespace

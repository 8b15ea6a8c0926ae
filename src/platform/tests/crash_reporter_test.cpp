#include "platform/crash_reporter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

constexpr const char* kFolderVariable = "PORCHLIGHT_CRASH_FOLDER";

[[gnu::noinline]] void crashInTheDoorbellHandler() { std::abort(); }

// The crashing child: this program run again with only this test, and the folder set.
TEST(CrashReporterChild, CrashesWhenAsked) {
  const QString folder = qEnvironmentVariable(kFolderVariable);
  if (folder.isEmpty()) GTEST_SKIP() << "run as a child by the crash reporter's test";
  platform::CrashReporter::install(folder);
  crashInTheDoorbellHandler();
}

TEST(CrashReporter, ACrashedProcessLeavesAReportForTheNextStart) {
#if defined(__SANITIZE_THREAD__)
  // Once this process has started another, the thread sanitizer reports races in later tests
  // of it that hold their locks.
  GTEST_SKIP() << "starts a child process";
#endif
  QTemporaryDir folder;
  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kFolderVariable, folder.path());
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=CrashReporterChild.CrashesWhenAsked"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);  // the signal still ends the process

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

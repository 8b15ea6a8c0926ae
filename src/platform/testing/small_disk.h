#pragma once

// Tests on a disk that fills up: the test runs again in a child process with a tmpfs of a few
// KiB mounted in a mount namespace of its own, so a write fails as on a full disk (ENOSPC). A
// limit on the file size (RLIMIT_FSIZE) is another fault (EFBIG) and no stand-in for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace platform::testing {

inline constexpr char kSmallDiskVariable[] = "PORCHLIGHT_SMALL_DISK";

// In the test's run on the small disk: the folder the disk is mounted on; empty otherwise.
inline QString smallDisk() { return qEnvironmentVariable(kSmallDiskVariable); }

struct SmallDiskRun {
  bool ran = false;  // false: this machine gives no mount namespace or tmpfs (see output)
  bool passed = false;
  std::string output;
};

// Runs the current test again on a tmpfs of `kib` KiB mounted on `mountPoint`, which exists. As
// root the child makes a mount namespace; otherwise it first becomes root of a user namespace.
inline SmallDiskRun runOnSmallDisk(const QString& mountPoint, int kib) {
  QStringList namespaces = {"--mount", "--propagation", "private"};
  if (::geteuid() != 0) namespaces = QStringList{"--user", "--map-root-user"} + namespaces;
  SmallDiskRun result;
  QProcess probe;
  probe.start("unshare", namespaces + QStringList{"true"});
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0) {
    result.output = "no mount namespace: " + probe.readAllStandardError().toStdString();
    return result;
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess run;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kSmallDiskVariable, mountPoint);
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start("unshare",
            namespaces + QStringList{"sh", "-c",
                                     "mount -t tmpfs -o size=\"$3\"k tmpfs \"$1\" || "
                                     "exit 77; exec \"$0\" --gtest_filter=\"$2\"",
                                     QCoreApplication::applicationFilePath(), mountPoint,
                                     QString("%1.%2").arg(test->test_suite_name(), test->name()),
                                     QString::number(kib)});
  const bool finished = run.waitForFinished(240000);
  result.output = run.readAll().toStdString();
  if (finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 77) {
    result.output = "no tmpfs: " + result.output;
    return result;
  }
  result.ran = true;
  result.passed = finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                  result.output.find("[  PASSED  ] 1 test") != std::string::npos;
  return result;
}

}  // namespace platform::testing

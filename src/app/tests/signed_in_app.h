/*
 * Runs the whole app as a child process against a local simulated cloud, with its sign-in already
 * on disk. The configuration and the stored user are written first, then the process is started
 * with an environment that points at both, so a test begins signed in without going through a
 * login. A second helper ends that process and times it. The caller owns the world, the folder and
 * the process, and keeps them alive until the app has ended.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "cloud_accounts.h"
#include "local_world.h"
#include "platform/testing/wait.h"

namespace app_test {

inline void writeJson(const QString& path, const QJsonObject& object) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  // The file is closed as the function returns, so its contents are written out before the app
  // starts.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(object).toJson());
}

// Starts the whole app in `home` against `world`, signed in as the demo user, on the offscreen
// platform; `channels` as the test reads the app's output.
inline void startSignedIn(devsim::LocalWorld& world, const QTemporaryDir& home, QProcess& app,
                          QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  const QString ca = QString::fromStdString(world->caFile());
  const QUrl push(QString::fromStdString(world->pushUrl()));
  writeJson(
      home.filePath("config.json"),
      {{"cloudBaseUrl", QString::fromStdString(world->cloudBaseUrl())},
       {"cloudCaFile", ca},
       {"pushUrl", push.toString()},
       {"trust", QJsonObject{{QStringLiteral("%1:%2").arg(push.host()).arg(push.port()), ca}}}});
  // This path must stay under the folder given as PORCHLIGHT_HOME below.
  writeJson(home.filePath("home/Config/user-defaults.json"),
            {{"username", devsim::CloudAccounts::kDemoUser},
             {"userToken", QString::fromStdString(demo.token)},
             {"user_id", qint64(demo.id)},
             {"isLoginType", 1}});
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PORCHLIGHT_HOME", home.filePath("home"));
  environment.insert("PORCHLIGHT_CONFIG", home.filePath("config.json"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  app.setProcessEnvironment(environment);
  app.setProcessChannelMode(channels);
  app.start(PORCHLIGHT_PROGRAM);
  ASSERT_TRUE(app.waitForStarted());
}

// Sends SIGTERM and expects the app to end by itself, cleanly, within 20 s (killed otherwise);
// returns the milliseconds it took.
inline int expectEndsOnSigterm(QProcess& app) {
  QElapsedTimer ending;
  ending.start();
  app.terminate();
  const bool ended =
      platform::testing::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 20000);
  // Read before any kill, so the time covers only the app's own ending.
  const int ms = int(ending.elapsed());
  if (!ended) {
    app.kill();
    app.waitForFinished();
  }
  EXPECT_TRUE(ended) << "still running 20 s after SIGTERM";
  // A process ended by the signal itself, or by the kill above, counts as CrashExit, so the app
  // has to handle SIGTERM and exit with 0.
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  return ms;
}

}  // namespace app_test

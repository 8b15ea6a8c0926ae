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
#include "cloud_devices.h"
#include "local_world.h"
#include "platform/testing/wait.h"

namespace {

using platform::testing::waitUntil;

void writeJson(const QString& path, const QJsonObject& object) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(object).toJson());
}

// The whole app, signed in as the demo user with 15,000 more devices, ended by SIGTERM while the
// cloud holds its device requests unanswered: it ends at once, as a desktop's session end expects,
// not after the thousands of requests it had queued (58 s).
TEST(ManyDevicesAtExit, SigtermWithDeviceRequestsUnderWayEndsTheApp) {
  devsim::LocalWorld world;
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  world->cloudDevices().addMany(demo.id, 15000);
  world->cloudDevices().setDeviceRequestDelay(600000);

  QTemporaryDir home;
  const QString ca = QString::fromStdString(world->caFile());
  const QUrl push(QString::fromStdString(world->pushUrl()));
  writeJson(
      home.filePath("config.json"),
      {{"cloudBaseUrl", QString::fromStdString(world->cloudBaseUrl())},
       {"cloudCaFile", ca},
       {"pushUrl", push.toString()},
       {"trust", QJsonObject{{QStringLiteral("%1:%2").arg(push.host()).arg(push.port()), ca}}}});
  writeJson(home.filePath("home/Config/user-defaults.json"),
            {{"username", devsim::CloudAccounts::kDemoUser},
             {"userToken", QString::fromStdString(demo.token)},
             {"user_id", qint64(demo.id)},
             {"isLoginType", 1}});

  QProcess app;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PORCHLIGHT_HOME", home.filePath("home"));
  environment.insert("PORCHLIGHT_CONFIG", home.filePath("config.json"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  app.setProcessEnvironment(environment);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(PORCHLIGHT_PROGRAM);
  ASSERT_TRUE(app.waitForStarted());
  ASSERT_TRUE(waitUntil(
      [&] {
        return world->cloudDevices().deviceRequests() > 0 || app.state() != QProcess::Running;
      },
      120000));
  ASSERT_EQ(app.state(), QProcess::Running);

  QElapsedTimer ending;
  ending.start();
  app.terminate();
  const bool ended = waitUntil([&] { return app.state() == QProcess::NotRunning; }, 20000);
  if (!ended) {
    app.kill();
    app.waitForFinished();
  }
  EXPECT_TRUE(ended) << "still running 20 s after SIGTERM";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  RecordProperty("ms_to_end", int(ending.elapsed()));
}

}  // namespace

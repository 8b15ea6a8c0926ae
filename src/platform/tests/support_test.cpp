#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/weak_delegate.h"

TEST(Dlog, EndsWithFunctionLineAndFile) {
  std::vector<std::string> lines;
  platform::setLogSink([&](const std::string& l) { lines.push_back(l); });
  const int line = __LINE__ + 1;
  DLOG("connect %s code %d", "UID", 7);
  platform::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("connect UID code 7, function:", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(", line:" + std::to_string(line) + ", file:support_test.cpp"),
            std::string::npos)
      << lines[0];
}

TEST(Paths, AllFoldersLiveUnderTheOverriddenHome) {
  const QString home = qEnvironmentVariable("PORCHLIGHT_HOME");
  ASSERT_FALSE(home.isEmpty());
  for (const QString& p :
       {platform::Paths::documents(), platform::Paths::caches(), platform::Paths::config()}) {
    EXPECT_TRUE(p.startsWith(home)) << p.toStdString();
    EXPECT_TRUE(QDir(p).exists()) << p.toStdString();
  }
}

TEST(Strings, KnownKeyAndFallbackToTheKey) {
  EXPECT_EQ(platform::Strings::get("AppName"), "Porchlight");
  EXPECT_EQ(platform::Strings::get("NoSuchKey42"), "NoSuchKey42");
}

TEST(Config, DefaultsPointAtTheSimulatedWorld) {
  const auto v = platform::Config::load("/nonexistent/config.json");
  EXPECT_EQ(v.cloudBaseUrl, "https://127.0.0.1:6443/v1/api/");
  EXPECT_EQ(v.relay, (platform::Endpoint{"127.0.0.1", 11200}));
  EXPECT_EQ(v.rendezvous1, (platform::Endpoint{"127.0.0.2", 9729}));
  EXPECT_EQ(v.rendezvous2, (platform::Endpoint{"127.0.0.3", 9729}));
  EXPECT_EQ(v.udpCommandPort, 5000);
  EXPECT_EQ(v.lanPort, 12000);
  EXPECT_EQ(v.sdCardPort, 6666);
  EXPECT_EQ(v.configReplyPort, 15274);
  EXPECT_EQ(v.rtpPort, 1234);
  EXPECT_EQ(QString::fromStdString(v.cloudCaFile), platform::Config::defaultCaFile());
}

TEST(Config, FileOverridesKeysItNamesAndKeepsUnknownOnes) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("c.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"relay":"10.1.2.3:7000","rendezvous2":"bad","ports":{"lan":13000,"rtp":70000},
             "trust":{"open.example:443":"/tmp/ca.pem"},"appname":"porch"})");
  f.close();
  const auto v = platform::Config::load(path);
  EXPECT_EQ(v.relay, (platform::Endpoint{"10.1.2.3", 7000}));
  EXPECT_EQ(v.rendezvous2, (platform::Endpoint{"127.0.0.3", 9729}));
  EXPECT_EQ(v.lanPort, 13000);
  EXPECT_EQ(v.rtpPort, 1234);
  EXPECT_EQ(v.trust.at("open.example:443"), "/tmp/ca.pem");
  EXPECT_EQ(v.text("appname"), "porch");
  EXPECT_EQ(v.text("missing", "fallback"), "fallback");
}

TEST(Config, SetOverridesForThisProcess) {
  auto v = platform::Config::get();
  v.relay.port = 40000;
  platform::Config::set(v);
  EXPECT_EQ(platform::Config::get().relay.port, 40000);
}

struct Listener {
  virtual ~Listener() = default;
  virtual void didChange(int) {}
};

struct CountingListener : Listener {
  int last = -1;
  void didChange(int v) override { last = v; }
};

TEST(WeakDelegate, CallsWhileAliveAndNothingAfter) {
  auto listener = std::make_shared<CountingListener>();
  platform::WeakDelegate<Listener> delegate(listener);
  EXPECT_TRUE(delegate.call([](Listener& l) { l.didChange(3); }));
  EXPECT_EQ(listener->last, 3);
  listener.reset();
  EXPECT_FALSE(delegate);
  EXPECT_FALSE(delegate.call([](Listener& l) { l.didChange(4); }));
}

/*
 * Tests the small supports of the platform layer: log lines, folders, the string table,
 * configuration, weak delegates and the network that a test process runs in. The configuration
 * tests load files from temporary folders and compare the fields with the defaults, which stand in
 * for whatever a file leaves out or gets wrong. Two tests depend on how the program is started:
 * PORCHLIGHT_HOME has to be set, and the process needs a network namespace different from its
 * parent's.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/testing/pipe_in_place.h"
#include "platform/testing/told_file_faults.h"
#include "platform/weak_delegate.h"

TEST(Dlog, EndsWithFunctionLineAndFile) {
  std::vector<std::string> lines;
  platform::setLogSink([&](const std::string& l) { lines.push_back(l); });
  // The log call has to stay on the very next line, since its own line number is what the test
  // looks for.
  const int line = __LINE__ + 1;
  DLOG("connect %s code %d", "UID", 7);
  // Taken off before the checks, because the sink refers to the local `lines` and an ASSERT may
  // leave the function early.
  platform::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("connect UID code 7, function:", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(", line:" + std::to_string(line) + ", file:support_test.cpp"),
            std::string::npos)
      << lines[0];
}

TEST(Paths, AllFoldersLiveUnderTheOverriddenHome) {
  const QString home = qEnvironmentVariable("PORCHLIGHT_HOME");
  // Every string starts with an empty one, so without this check an unset variable would let the
  // folder tests below pass.
  ASSERT_FALSE(home.isEmpty());
  for (const QString& p :
       {platform::Paths::documents(), platform::Paths::caches(), platform::Paths::config()}) {
    EXPECT_TRUE(p.startsWith(home)) << p.toStdString();
    EXPECT_TRUE(QDir(p).exists()) << p.toStdString();
    // Qt keeps one hex digit for each class of user: 0x0070 is the group, 0x0007 everyone else. A
    // folder that the group may read gives 0x0040 and fails.
    EXPECT_EQ(QFile::permissions(p) & 0x0077, 0) << "others reach " << p.toStdString();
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
  // A bad value costs only its own key: "bad" is no address with a port and 70000 is above the
  // highest port, 65535, so these two keep their defaults while the relay and the LAN port are
  // taken.
  EXPECT_EQ(v.rendezvous2, (platform::Endpoint{"127.0.0.3", 9729}));
  EXPECT_EQ(v.lanPort, 13000);
  EXPECT_EQ(v.rtpPort, 1234);
  EXPECT_EQ(v.trust.at("open.example:443"), "/tmp/ca.pem");
  EXPECT_EQ(v.text("appname"), "porch");
  EXPECT_EQ(v.text("missing", "fallback"), "fallback");
}

// A configuration that cannot be read leaves the app on its defaults, and the user hears of it
// once; a pipe in its place held the window back for good, a huge one for seconds.
TEST(Config, AFileThatCannotBeReadGivesTheDefaultsAndIsToldOnce) {
  QTemporaryDir dir;
  platform::testing::ToldFileFaults told;
  // The damaged case is this text without its closing brace. The one that is too large is valid
  // JSON, padded with kMaxFileBytes spaces. Both name a relay other than the default, so a load
  // that accepted them would show.
  const QByteArray valid = R"({"relay":"10.1.2.3:7000"})";
  using Kind = platform::testing::StandIn::Kind;
  const struct {
    const char* name;
    Kind kind;
    QByteArray bytes;  // the file's
  } cases[] = {
      {"a pipe", Kind::Pipe, {}},
      {"a folder", Kind::Folder, {}},
      {"too large", Kind::File,
       R"({"relay":"10.1.2.3:7000","pad":")" + QByteArray(platform::Config::kMaxFileBytes, ' ') +
           R"("})"},
      {"damaged", Kind::File, valid.left(valid.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".json");
    const platform::testing::StandIn standIn(path, c.kind, c.bytes);
    ASSERT_TRUE(standIn.made());
    EXPECT_EQ(platform::Config::load(path).relay, (platform::Endpoint{"127.0.0.1", 11200}));
    // The second load of the same path must add no second message. Each case uses its own path, so
    // an earlier case cannot silence a later one.
    EXPECT_EQ(platform::Config::load(path).relay, (platform::Endpoint{"127.0.0.1", 11200}));
    EXPECT_FALSE(standIn.waitedOnPipe()) << "the read waited on the pipe";
    const auto messages = told.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
    // A percent sign left in the message would be a placeholder that was never filled in.
    EXPECT_FALSE(messages[0].contains('%')) << messages[0].toStdString();
  }
}

TEST(Config, SetOverridesForThisProcess) {
  // A copy: changing the port has no effect on others until set() puts the whole configuration in
  // place.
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
  // The delegate does not keep its listener alive, so this ends it. From here call() returns false
  // without running the function, which would otherwise be given a dead object.
  listener.reset();
  EXPECT_FALSE(delegate);
  EXPECT_FALSE(delegate.call([](Listener& l) { l.didChange(4); }));
}

// Test programs running side by side must not share ports: each has its own network, whose
// loopback carries datagrams.
TEST(TestProcess, HasANetworkOfItsOwnWithALoopback) {
  // The link's text identifies the network namespace, so two processes in the same network give
  // equal strings.
  const auto network = [](const std::string& pid) {
    return std::filesystem::read_symlink("/proc/" + pid + "/ns/net").string();
  };
  EXPECT_NE(network("self"), network(std::to_string(getppid())));

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  // The port was left at 0, so bind() picked a free one. This writes it back into `address`, and
  // the socket then sends the datagram to itself.
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&address), length), 1);
  pollfd readable{fd, POLLIN, 0};
  // 1 is the number of sockets ready to read; after 20 s without the datagram it would be 0.
  EXPECT_EQ(poll(&readable, 1, 20000), 1);
  close(fd);
}

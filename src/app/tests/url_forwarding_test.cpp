#include "url_forwarding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/paths.h"
#include "platform/testing/wait.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::quietFor;
using platform::testing::waitUntil;

int localSocket(const QString& path, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  std::strncpy(address->sun_path, QFile::encodeName(path).constData(),
               sizeof address->sun_path - 1);
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

TEST(UrlForwarding, WithNoAppRunningNothingTakesTheUrl) {
  EXPECT_EQ(UrlForwarding::handOver(QUrl("porchlight://wechat/oauth?code=1")),
            UrlForwarding::HandOver::NoApp);
}

// The app started again, as the desktop does for a porchlight:// link, while this process runs
// as the first instance (same data folder, so the same meeting point).
TEST(UrlForwarding, ASecondStartHandsItsUrlToTheRunningAppAndEnds) {
  std::vector<QUrl> opened;
  UrlForwarding forwarding([&](const QUrl& url) { opened.push_back(url); });
  struct Case {
    QStringList arguments;
    QUrl expected;
  };
  const Case cases[] = {
      {{"porchlight://wechat/oauth?code=0a1b&state=x%20y"},
       QUrl::fromEncoded("porchlight://wechat/oauth?code=0a1b&state=x%20y")},
      {{"porchlight://fb/authorize#access_token=Zz9_-"},
       QUrl::fromEncoded("porchlight://fb/authorize#access_token=Zz9_-")},
      {{}, QUrl()},  // started from the menu: the running app comes to the front
  };
  for (const auto& c : cases) {
    opened.clear();
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(PORCHLIGHT_PROGRAM, c.arguments);
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000))
        << "the second start keeps running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    quietFor(200);  // a second copy would follow on the same local socket well within this
    ASSERT_EQ(opened.size(), 1u) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(opened[0], c.expected) << opened[0].toString().toStdString();
  }
}

// The running app holds a hand-over line until its end comes, up to the longest line it takes:
// a connection that goes on past it without ending the line is dropped, and a later start is
// still heard.
TEST(UrlForwarding, ALineLongerThanTheLimitDropsItsConnection) {
  std::vector<QUrl> opened;
  UrlForwarding forwarding([&](const QUrl& url) { opened.push_back(url); });
  const QByteArray head = "porchlight://wechat/oauth?code=";
  const QByteArray longest = head + QByteArray(UrlForwarding::kLineLimit - head.size() - 1, 'a');
  struct Case {
    QByteArray sent;
    bool dropped;
  };
  const Case cases[] = {
      {longest + '\n', false},
      {longest + "aa", true},
  };
  for (const auto& c : cases) {
    opened.clear();
    QLocalSocket second;
    second.connectToServer(forwarding.path());
    ASSERT_TRUE(second.waitForConnected());
    second.write(c.sent);
    if (c.dropped) {
      EXPECT_TRUE(waitUntil([&] { return second.state() == QLocalSocket::UnconnectedState; }))
          << "the connection stays after " << c.sent.size() << " bytes without a line's end";
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
      EXPECT_EQ(opened[0], QUrl::fromEncoded(longest));
      EXPECT_EQ(second.state(), QLocalSocket::ConnectedState);
    }
  }
  QLocalSocket next;
  next.connectToServer(forwarding.path());
  ASSERT_TRUE(next.waitForConnected());
  next.write("porchlight://wechat/oauth?code=1\n");
  ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened[0], QUrl("porchlight://wechat/oauth?code=1"));
}

// Programs that connect and send nothing, or a byte at a time, do not keep the app's connections:
// each is held for the line wait at most, no more than a few at a time, the rest refused at once,
// and a second start is heard again once those go.
TEST(UrlForwarding, HeldConnectionsAreDroppedAfterTheLineWaitAndCapped) {
  std::vector<QUrl> opened;
  UrlForwarding forwarding([&](const QUrl& url) { opened.push_back(url); });
  const auto connectOne = [&] {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(forwarding.path());
    EXPECT_TRUE(socket->waitForConnected());
    return socket;
  };

  forwarding.setLineWaitMs(300);
  const auto silent = connectOne();
  const auto slow = connectOne();
  QTimer drip;
  QObject::connect(&drip, &QTimer::timeout, [&] {
    if (slow->state() == QLocalSocket::ConnectedState) slow->write("p");
  });
  drip.start(20);
  for (QLocalSocket* socket : {silent.get(), slow.get()}) {
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QLocalSocket::UnconnectedState; }))
        << (socket == silent.get() ? "a silent connection" : "a byte at a time") << " is kept";
  }
  drip.stop();
  ASSERT_TRUE(drainMainQueue());

  forwarding.setLineWaitMs(600000);
  std::vector<std::unique_ptr<QLocalSocket>> held;
  for (int i = 0; i < UrlForwarding::kMaxHeld; ++i) held.push_back(connectOne());
  const auto refused = connectOne();
  EXPECT_TRUE(waitUntil([&] { return refused->state() == QLocalSocket::UnconnectedState; }))
      << "a connection past the " << UrlForwarding::kMaxHeld << " held is kept";
  for (const auto& socket : held) EXPECT_EQ(socket->state(), QLocalSocket::ConnectedState);
  held.clear();
  EXPECT_TRUE(opened.empty());
  // Heard once the held ones have gone.
  EXPECT_TRUE(waitUntil([&] {
    UrlForwarding::handOver(QUrl("porchlight://fb/authorize"));
    return !opened.empty();
  }));
}

int openDescriptors(qint64 pid) {
  return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                 .size());
}

// The app with the usual 1,024 open files, and a thousand connections to its hand-over socket
// that send nothing: the app keeps its descriptors for its own work (a live view opened then
// once aborted it for want of one), and a second start is still heard once they go.
TEST(UrlForwarding, AThousandHeldConnectionsLeaveTheAppItsDescriptors) {
  constexpr int kConnections = 1000;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < kConnections + 1024) GTEST_SKIP() << "too few open files for the test";
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

  QProcess app;
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.setChildProcessModifier([] {
    const rlimit usual{1024, 1024};
    ::setrlimit(RLIMIT_NOFILE, &usual);
  });
  app.start(PORCHLIGHT_PROGRAM, {});
  ASSERT_TRUE(app.waitForStarted());
  ASSERT_TRUE(waitUntil(
      [&] {
        return app.state() != QProcess::Running ||
               UrlForwarding::handOver(QUrl()) == UrlForwarding::HandOver::Taken;
      },
      60000));
  ASSERT_EQ(app.state(), QProcess::Running);
  const int before = openDescriptors(app.processId());

  const QString path = UrlForwarding::serverPath();
  std::vector<int> connections;
  const auto closeAll = [&] {
    for (int fd : connections) ::close(fd);
    connections.clear();
  };
  const auto atTheEnd = qScopeGuard(closeAll);
  for (int i = 0; i < kConnections; ++i) {
    sockaddr_un address{};
    const int fd = localSocket(path, &address);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    connections.push_back(fd);
    // A hang guard: a full queue of connections waits for the app to take one.
    const timeval guard{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "connection " << i << ": " << std::strerror(errno) << "; the app holds "
        << openDescriptors(app.processId()) << " descriptors";
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  // Each connection is either held or closed by the app.
  const auto closedByTheApp = [&] {
    int closed = 0;
    for (int fd : connections) {
      char byte;
      const ssize_t n = ::recv(fd, &byte, 1, 0);
      closed += n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return closed;
  };
  EXPECT_TRUE(waitUntil([&] { return closedByTheApp() >= kConnections - UrlForwarding::kMaxHeld; }))
      << closedByTheApp() << " of " << kConnections << " closed";
  const int after = openDescriptors(app.processId());
  EXPECT_LT(after, before + 100) << "before the connections " << before;
  std::printf("the app's open descriptors: %d, with %d connections held %d\n", before, kConnections,
              after);

  for (int fd : connections) ::close(fd);
  EXPECT_TRUE(
      waitUntil([&] { return UrlForwarding::handOver(QUrl()) == UrlForwarding::HandOver::Taken; }));
  app.terminate();
  EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
}

struct Environment {
  explicit Environment(const char* name) : name_(name), saved_(qgetenv(name)) {}
  ~Environment() { saved_.isNull() ? qunsetenv(name_) : qputenv(name_, saved_); }
  const char* name_;
  QByteArray saved_;
};

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Others on the machine can reach neither the session's runtime folder nor ours.
TEST(UrlForwarding, TheSocketLivesInAFolderOfThisUsersAlone) {
  Environment runtime("XDG_RUNTIME_DIR");
  QTemporaryDir dir;
  const QString own = QDir(platform::Paths::config()).filePath("run");
  const QString open = QDir(dir.path()).filePath("open");
  QDir().mkpath(open);
  ::chmod(QFile::encodeName(open).constData(), 0755);
  const QString link = QDir(dir.path()).filePath("link");
  QFile::link(dir.path(), link);
  struct Case {
    const char* runtime;
    QString folder;
  };
  const Case cases[] = {
      {"private", dir.path()}, {"open", own}, {"link", own}, {"unset", own}, {"relative", own},
  };
  for (const auto& c : cases) {
    const QByteArray name = c.runtime;
    if (name == "private") qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    if (name == "open") qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    if (name == "link") qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
    if (name == "unset") qunsetenv("XDG_RUNTIME_DIR");
    if (name == "relative") qputenv("XDG_RUNTIME_DIR", "run");
    QString error;
    const QString path = UrlForwarding::serverPath(&error);
    EXPECT_EQ(QFileInfo(path).absolutePath(), c.folder) << c.runtime;
    EXPECT_TRUE(error.isEmpty()) << c.runtime;
  }
  EXPECT_EQ(modeOf(own), 0700u);
  // Ours but opened up, as a copy from a backup leaves it: closed again.
  ::chmod(QFile::encodeName(own).constData(), 0755);
  QString error;
  UrlForwarding::serverPath(&error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(modeOf(own), 0700u);
}

// The kernel keeps credentials per thread, and raw calls change only the calling thread's: while
// this lives, the test's thread is another user (nobody), who still gets into our folders with
// root's permission override, as a stranger with a way in would. Root only.
class AsAnotherUser {
 public:
  static constexpr uid_t kId = 65534;
  AsAnotherUser() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    active_ = ::syscall(SYS_setresgid, -1, kId, -1) == 0 &&
              ::syscall(SYS_setresuid, -1, kId, -1) == 0 &&
              ::syscall(SYS_capget, &header, caps) == 0;
    caps[0].effective |= 1u << CAP_DAC_OVERRIDE;
    active_ = active_ && ::syscall(SYS_capset, &header, caps) == 0;
  }
  ~AsAnotherUser() {
    // Back to root's user id first: that brings back the capability to change the group.
    ::syscall(SYS_setresuid, -1, 0, -1);
    ::syscall(SYS_setresgid, -1, 0, -1);
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

class AnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!AsAnotherUser().active()) GTEST_SKIP() << "no other user id here";
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }
  int keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // What arrived on the connection until its peer closed it; "open" while it is still open.
  static QByteArray readToEnd(int fd) {
    QByteArray bytes;
    char buffer[256];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return "open";
      if (n <= 0) return bytes;  // closed, or reset for what it left unread
      bytes.append(buffer, n);
    }
  }

 private:
  std::vector<int> fds_;
};

// Another user listening at the meeting point, the socket file theirs too: the second start does
// not give it the sign-in answer, starts as the app and takes the place over.
TEST_F(AnotherUser, AListenerOfAnotherUserIsRefusedAndTheAppStarts) {
  const QString path = UrlForwarding::serverPath();
  QFile::remove(path);
  sockaddr_un address{};
  const int stranger = keep(localSocket(path, &address));
  {
    AsAnotherUser other;
    ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(::listen(stranger, 8), 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat(address.sun_path, &st), 0);
  ASSERT_EQ(st.st_uid, AsAnotherUser::kId);

  QProcess app;
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(PORCHLIGHT_PROGRAM, {"porchlight://wechat/oauth?code=secret"});
  ASSERT_TRUE(app.waitForStarted());
  // Started, the app listens there itself.
  EXPECT_TRUE(waitUntil(
      [&] {
        return app.state() != QProcess::Running ||
               (::stat(address.sun_path, &st) == 0 && st.st_uid == ::geteuid() &&
                UrlForwarding::handOver(QUrl()) == UrlForwarding::HandOver::Taken);
      },
      60000));
  EXPECT_EQ(app.state(), QProcess::Running) << "the app did not start";
  // The app's try reached the stranger and went without a byte.
  ::fcntl(stranger, F_SETFL, O_NONBLOCK);
  int connections = 0;
  for (int fd; (fd = ::accept4(stranger, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++connections)
    EXPECT_EQ(readToEnd(keep(fd)), QByteArray());
  EXPECT_EQ(connections, 1);
  app.terminate();
  EXPECT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
}

// The app's side: a connection from another user is closed unread.
TEST_F(AnotherUser, AConnectionOfAnotherUserIsDropped) {
  std::vector<QUrl> opened;
  UrlForwarding forwarding([&](const QUrl& url) { opened.push_back(url); });
  ASSERT_TRUE(forwarding.error().isEmpty()) << forwarding.error().toStdString();
  sockaddr_un address{};
  const int stranger = keep(localSocket(forwarding.path(), &address));
  {
    AsAnotherUser other;
    ASSERT_EQ(::connect(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
  }
  const QByteArray forged = "porchlight://wechat/oauth?code=forged\n";
  ASSERT_EQ(::send(stranger, forged.data(), forged.size(), MSG_NOSIGNAL), forged.size());
  EXPECT_TRUE(waitUntil([&] { return readToEnd(stranger) != "open"; }));
  EXPECT_TRUE(opened.empty());
  // This user's hand-over still reaches the app.
  EXPECT_EQ(UrlForwarding::handOver(QUrl("porchlight://fb/authorize")),
            UrlForwarding::HandOver::Taken);
  EXPECT_TRUE(waitUntil([&] { return !opened.empty(); }));
}

// A folder of ours another user took: the app says it cannot wait there, and nobody hands over.
TEST_F(AnotherUser, AFolderOfAnotherUsersIsNotUsed) {
  Environment runtime("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  const QByteArray own = QFile::encodeName(QDir(platform::Paths::config()).filePath("run"));
  UrlForwarding::serverPath();
  ASSERT_EQ(::chown(own.constData(), AsAnotherUser::kId, AsAnotherUser::kId), 0);
  UrlForwarding forwarding([](const QUrl&) {});
  EXPECT_FALSE(forwarding.error().isEmpty());
  EXPECT_FALSE(QFile::exists(forwarding.path()));
  EXPECT_EQ(UrlForwarding::handOver(QUrl()), UrlForwarding::HandOver::NoApp);
  ASSERT_EQ(::chown(own.constData(), 0, 0), 0);
}

}  // namespace

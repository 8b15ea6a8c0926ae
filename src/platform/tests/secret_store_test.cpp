#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>

#include "platform/dlog.h"
#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"
#include "private_bus.h"

using platform::SecretStore;
using platform::UserDefaults;
using platform::testing::PrivateBus;
using platform::testing::SpawnedDaemon;
using Place = SecretStore::Place;

namespace {

constexpr auto kAnswer = std::chrono::seconds(20);
const QStringList kSecretKeys = {"password", "userToken"};

// Buses the test process keeps until it ends: glib's connection under libsecret ends the process
// (SIGTERM) when its session bus goes away. Their folders lie in the test's home, removed at the
// end. The process's session bus is the bus from then on.
PrivateBus& processBus() {
  static std::vector<std::unique_ptr<PrivateBus>> buses;
  auto& bus =
      buses.emplace_back(std::make_unique<PrivateBus>(qEnvironmentVariable("PORCHLIGHT_HOME")));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
  return *bus;
}

// A desktop's keyring: gnome-keyring's Secret Service on a bus of the test's own, its login
// keyring made and unlocked at start. Kept, as its bus, until the process ends.
class DesktopKeyring {
 public:
  DesktopKeyring() : bus_(processBus()) {
    QDir(dir_.path()).mkpath("run");
    QFile::setPermissions(dir_.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile password(dir_.filePath("login-password"));
    if (!password.open(QIODevice::WriteOnly) || password.write("keyring-pw") < 0) return;
    password.close();
    daemon_ = std::make_unique<SpawnedDaemon>(
        QStringList{"env", "HOME=" + dir_.path(), "XDG_DATA_HOME=" + dir_.filePath("data"),
                    "XDG_RUNTIME_DIR=" + dir_.filePath("run"), "sh", "-c",
                    "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"",
                    password.fileName()},
        dir_.filePath("daemon.log"));
    QDBusConnection probe = bus_.connect("probe");
    ready_ = platform::testing::waitUntil(
        [&] { return probe.interface()->isServiceRegistered("org.freedesktop.secrets").value(); });
  }
  bool ready() const { return ready_; }
  QByteArray log() const { return daemon_ ? daemon_->output() : QByteArray(); }

 private:
  QTemporaryDir dir_{qEnvironmentVariable("PORCHLIGHT_HOME") + "/keyring-XXXXXX"};
  PrivateBus& bus_;
  std::unique_ptr<SpawnedDaemon> daemon_;
  bool ready_ = false;
};

class LogLines {
 public:
  LogLines() {
    platform::setLogSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { platform::setLogSink(nullptr); }
  bool contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(text) != line.npos; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class SecretStoreTest : public ::testing::Test {
 protected:
  QString path() const { return QDir(dir.path()).filePath("user-defaults.json"); }
  QByteArray fileBytes() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A start of the app: the settings as the file has them, the secrets asked for again.
  std::unique_ptr<SecretStore> start() {
    defaults = std::make_unique<UserDefaults>(path());
    auto store = std::make_unique<SecretStore>(*defaults, "porchlight-test", kSecretKeys);
    store->load();
    return store;
  }

  QTemporaryDir dir;
  std::unique_ptr<UserDefaults> defaults;
};

// What an older version left in the file moves to the keyring, values set before the keyring
// answered reach it too, and from then on the file holds no secret while every start finds them.
TEST_F(SecretStoreTest, TheKeyringKeepsTheSecretsAndTheSettingsFileNone) {
  static DesktopKeyring keyring;
  ASSERT_TRUE(keyring.ready()) << keyring.log().toStdString();
  {
    UserDefaults older(path());
    older.setString("username", "alice");
    older.setString("password", "old-pw-1");
    older.setString("userToken", "old-token-1");
    ASSERT_TRUE(older.synchronize());
  }
  LogLines log;
  {
    auto store = start();
    store->setString("userToken", "token-2");  // a sign-in before the keyring answered
    ASSERT_TRUE(store->waitUntilStored(kAnswer));
    EXPECT_EQ(store->place(), Place::Keyring);
    EXPECT_EQ(store->string("password"), "old-pw-1");
    EXPECT_EQ(store->string("userToken"), "token-2");
  }
  EXPECT_TRUE(log.contains("secrets moved from")) << fileBytes().toStdString();
  EXPECT_FALSE(fileBytes().contains("old-pw-1")) << fileBytes().toStdString();
  EXPECT_FALSE(fileBytes().contains("token")) << fileBytes().toStdString();
  EXPECT_TRUE(fileBytes().contains("alice"));

  {
    auto store = start();
    ASSERT_TRUE(store->waitUntilLoaded(kAnswer));
    EXPECT_EQ(store->string("password"), "old-pw-1");
    EXPECT_EQ(store->string("userToken"), "token-2");
    store->setString("password", "new-pw-3");
    defaults->synchronize();
    ASSERT_TRUE(store->waitUntilStored(kAnswer));
  }
  auto store = start();
  ASSERT_TRUE(store->waitUntilLoaded(kAnswer));
  EXPECT_EQ(store->string("password"), "new-pw-3");
  EXPECT_FALSE(fileBytes().contains("pw")) << fileBytes().toStdString();
  EXPECT_FALSE(log.contains("no keyring"));
}

// No session bus (a console login, a server) and a bus without a keyring service: the secrets
// stay where they were, a start finds them, and the log says why.
TEST_F(SecretStoreTest, WithoutAKeyringTheSecretsStayInTheSettingsFile) {
  struct Case {
    const char* name;
    std::function<void()> desktop;
    const char* reason;
  };
  const Case cases[] = {
      {"no session bus",
       [this] {
         qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toUtf8());
       },
       "no keyring (no session bus)"},
      {"a bus without a keyring", [] { processBus(); }, "no keyring ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path());
    c.desktop();
    LogLines log;
    {
      auto store = start();
      store->setString("password", "pw-1");
      ASSERT_TRUE(store->waitUntilStored(kAnswer));
      EXPECT_EQ(store->place(), Place::SettingsFile);
      defaults->synchronize();
    }
    EXPECT_TRUE(log.contains(c.reason));
    EXPECT_TRUE(fileBytes().contains("pw-1"));
    EXPECT_EQ(QFile(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    auto store = start();
    ASSERT_TRUE(store->waitUntilLoaded(kAnswer));
    EXPECT_EQ(store->string("password"), "pw-1");
  }
}

}  // namespace

#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>

#include "desktop_keyring.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"

using platform::SecretStore;
using platform::UserDefaults;
using platform::testing::DesktopKeyring;
using platform::testing::processBus;
using Place = SecretStore::Place;

namespace {

constexpr auto kAnswer = std::chrono::seconds(20);
const QStringList kSecretKeys = {"password", "userToken", "remembered_*"};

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

// What an older version left in the file moves to the keyring (a secret of a key known only by
// its beginning when first read), values set before the keyring answered reach it too, and from
// then on the file holds no secret while every start finds them, or their removal.
TEST_F(SecretStoreTest, TheKeyringKeepsTheSecretsAndTheSettingsFileNone) {
  static DesktopKeyring keyring;
  ASSERT_TRUE(keyring.ready()) << keyring.log().toStdString();
  {
    UserDefaults older(path());
    older.setString("username", "alice");
    older.setString("password", "old-pw-1");
    older.setString("userToken", "old-token-1");
    older.setString("remembered_alice", "old-pw-alice");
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
    EXPECT_EQ(store->string("remembered_alice"), "old-pw-alice");
    ASSERT_TRUE(store->waitUntilStored(kAnswer));
  }
  EXPECT_TRUE(log.contains("secrets moved from")) << fileBytes().toStdString();
  EXPECT_FALSE(fileBytes().contains("old-pw")) << fileBytes().toStdString();
  EXPECT_FALSE(fileBytes().contains("token")) << fileBytes().toStdString();
  EXPECT_TRUE(fileBytes().contains("alice"));

  {
    auto store = start();
    ASSERT_TRUE(store->waitUntilLoaded(kAnswer));
    EXPECT_EQ(store->string("password"), "old-pw-1");
    EXPECT_EQ(store->string("userToken"), "token-2");
    EXPECT_EQ(store->string("remembered_alice"), "old-pw-alice");
    store->setString("password", "new-pw-3");
    store->remove("remembered_alice");
    defaults->synchronize();
    ASSERT_TRUE(store->waitUntilStored(kAnswer));
  }
  auto store = start();
  ASSERT_TRUE(store->waitUntilLoaded(kAnswer));
  EXPECT_EQ(store->string("password"), "new-pw-3");
  EXPECT_EQ(store->string("remembered_alice"), "");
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

/*
 * These tests drive a settings store backed by one JSON file, in a temporary folder of each test's
 * own. They write through one store and mostly judge the result through a second one opened on the
 * same path, or through the file itself, so a value that lives in memory alone does not pass. The
 * failure tests put something unusable at the path, open the store, and then collect what its
 * failure handler is told. The store is expected to go on answering from memory after such a
 * failure and to speak of it once.
 */
#include "platform/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <thread>
#include <vector>

#include "platform/dlog.h"

using platform::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Nothing in the fixture creates "sub", so a test that writes straight away also proves that the
  // store makes the missing folder itself.
  QString path() const { return QDir(dir.path()).filePath("sub/defaults.json"); }
};

TEST_F(UserDefaultsTest, TypedValuesSurviveARestart) {
  {
    UserDefaults d(path());
    d.setString("username", "Zoë 测试");
    d.setInteger("user_id", 9007199254740993LL);  // beyond a double's exact range
    d.setInteger("negative", -42);
    d.setBool("remember", true);
    d.setDictionary("uidABC", {{"push", 1}, {"name", "door"}});
  }
  // The first store went out of scope above, so what this one returns must have come from the
  // file.
  UserDefaults d(path());
  EXPECT_EQ(d.string("username"), "Zoë 测试");
  // The number is 2^53 + 1. Read or written as a double it would come back as 9007199254740992,
  // one less, so the store needs an integer path through JSON.
  EXPECT_EQ(d.integer("user_id"), 9007199254740993LL);
  EXPECT_EQ(d.integer("negative"), -42);
  EXPECT_TRUE(d.boolean("remember"));
  EXPECT_EQ(d.dictionary("uidABC").value("name").toString(), "door");
  EXPECT_EQ(d.dictionary("uidABC").value("push").toInt(), 1);
}

TEST_F(UserDefaultsTest, MissingKeysReadAsEmptyAndRemoveForgets) {
  UserDefaults d(path());
  EXPECT_EQ(d.string("nope"), "");
  EXPECT_EQ(d.integer("nope"), 0);
  EXPECT_FALSE(d.boolean("nope"));
  EXPECT_TRUE(d.dictionary("nope").isEmpty());
  d.setString("k", "v");
  d.remove("k");
  EXPECT_FALSE(d.contains("k"));
  // Reading again must not bring the key back, as it would if the removal had been made in memory
  // alone.
  d.reload();
  EXPECT_FALSE(d.contains("k"));
}

TEST_F(UserDefaultsTest, FileIsReadableByTheOwnerOnly) {
  UserDefaults d(path());
  d.setString("password", "secret");
  EXPECT_TRUE(d.synchronize());
  struct stat st {};
  ASSERT_EQ(stat(path().toLocal8Bit().constData(), &st), 0);
  // st_mode also carries the file type, so the mask keeps the nine permission bits. 0600 is read
  // and write for the owner and nothing for the group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A damaged file signed the user out without a word and was overwritten by the next save: it
// now moves aside, kept whole under a name with its time, and the user hears of it once.
TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndToldOnce) {
  QDir sub(QDir(dir.path()).filePath("sub"));
  const struct {
    const char* name;
    // Bytes with a length, not a C string: the binary case has a NUL as its third byte, and its 2
    // + 1 + 7 + 1 = 11 bytes are all compared later.
    QByteArray bytes;
  } cases[] = {
      {"truncated JSON", "{\"username\": \"a"},
      {"binary junk", QByteArray("\xff\xfe\x00garbage\x01", 11)},
      {"a JSON array", "[1,2,3]"},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, or the search below would also find the files set aside by
    // earlier cases.
    sub.removeRecursively();
    QDir().mkpath(sub.path());
    {
      // The inner scope closes the file, and so flushes it, before the store opens it.
      QFile f(path());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it is taken out again before the list dies.
    // It spans the constructor alone: the one line expected is the one logged while loading.
    platform::setLogSink([&](const std::string& l) { lines.push_back(l); });
    UserDefaults d(path());
    platform::setLogSink(nullptr);
    EXPECT_FALSE(d.contains("username"));
    EXPECT_EQ(lines.size(), 1u);
    std::vector<UserDefaults::Failure> told;
    // The damage was met in the constructor, before there was a handler. The store has to hold the
    // failure until someone can be told.
    d.setFailureHandler([&](const UserDefaults::Failure& failure) { told.push_back(failure); });
    d.setString("username", "fresh");
    d.reload();
    EXPECT_EQ(d.string("username"), "fresh");

    const QStringList aside = sub.entryList({"defaults.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    const QString kept = sub.filePath(aside[0]);
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.bytes);
    // Qt's permission flags use one hex digit per class: 0x0070 is the group and 0x0007 everyone
    // else. The kept copy may hold the same private settings, so both must be clear.
    EXPECT_EQ(QFile::permissions(kept) & 0x0077, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, UserDefaults::Failure::Kind::Damaged);
    EXPECT_TRUE(told[0].message.contains(path())) << told[0].message.toStdString();
    EXPECT_TRUE(told[0].message.contains(kept)) << told[0].message.toStdString();
    // A percent sign here would be a placeholder such as %1 that was left unfilled in the message.
    EXPECT_FALSE(told[0].message.contains('%')) << told[0].message.toStdString();
  }
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  UserDefaults d(path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads
    // still run. Each thread writes keys of its own, k0_0 to k3_49 in all, so 200 entries must
    // come together in one file.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) d.setInteger(QString("k%1_%2").arg(t).arg(i), i);
    });
  }
  for (auto& t : threads) t.join();
  // The writing store is still alive here, so the values must have reached the file without
  // waiting for its destructor.
  UserDefaults reread(path());
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 50; ++i) EXPECT_EQ(reread.integer(QString("k%1_%2").arg(t).arg(i)), i);
}

// Without its file the app forgets the sign-in at the next start, so the user hears of the first
// failure, once, whatever follows; a file it could not read stays as it was.
TEST_F(UserDefaultsTest, AFileThatCannotHoldTheSettingsIsToldOnce) {
  using Kind = UserDefaults::Failure::Kind;
  const QString sub = QDir(dir.path()).filePath("sub");
  struct Case {
    const char* name;
    std::function<void()> make;
    Kind kind;
    bool fileKept;
  };
  const Case cases[] = {
      {"a pipe",  // would hold the read for good
       [&] { ASSERT_EQ(::mkfifo(path().toLocal8Bit().constData(), 0600), 0); }, Kind::Unreadable,
       true},
      {"a folder", [&] { QDir().mkpath(path()); }, Kind::Unreadable, true},
      {"over the limit",
       [&] {
         // The document is well-formed JSON and its padding alone is as long as the limit, so its
         // size is the one ground for refusing it.
         QFile f(path());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("{\"username\":\"old\",\"pad\":\"" + QByteArray(UserDefaults::kMaxFileBytes, 'x') +
                 "\"}");
       },
       Kind::TooLarge, false},
      {"no folder to write in",
       [&] {
         QFile f(sub);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       Kind::Unwritable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a folder or a plain file under this name. The first call
    // clears the one, the second the other.
    QDir(sub).removeRecursively();
    QFile::remove(sub);
    // The unwritable case puts a plain file where the folder belongs, so the folder must not be
    // there first.
    if (c.kind != Kind::Unwritable) QDir().mkpath(sub);
    c.make();
    const QFileInfo before(path());
    UserDefaults d(path());
    EXPECT_FALSE(d.contains("username"));
    std::vector<UserDefaults::Failure> told;
    d.setFailureHandler([&](const UserDefaults::Failure& failure) {
      told.push_back(failure);
      (void)d.string("username");  // outside the store's lock
    });
    d.setString("username", "new");
    d.setBool("remember", true);
    d.synchronize();
    EXPECT_EQ(d.string("username"), "new");  // kept for this run
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, c.kind);
    EXPECT_TRUE(told[0].message.contains(path())) << told[0].message.toStdString();
    EXPECT_FALSE(told[0].message.contains('%')) << told[0].message.toStdString();
    if (c.fileKept) {
      EXPECT_EQ(QFileInfo(path()).isFile(), before.isFile());
      EXPECT_EQ(QFileInfo(path()).isDir(), before.isDir());
    } else if (c.kind == Kind::TooLarge) {
      // The oversized file gives way to the new settings, which a second store can then read. The
      // unwritable case has nowhere to save and is not reread.
      EXPECT_EQ(UserDefaults(path()).string("username"), "new");
    }
  }
}

TEST_F(UserDefaultsTest, ChangesThatWouldPassTheLimitAreNotSaved) {
  UserDefaults d(path());
  d.setString("username", "kept");
  std::vector<UserDefaults::Failure> told;
  d.setFailureHandler([&](const UserDefaults::Failure& failure) { told.push_back(failure); });
  // The value alone has as many characters as the file may have bytes. With its key and quotes the
  // document is sure to pass the limit.
  d.setString("huge", QString(UserDefaults::kMaxFileBytes, 'x'));
  EXPECT_FALSE(d.synchronize());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, UserDefaults::Failure::Kind::Unwritable);
  // New stores show what is on disk: the earlier save is whole and the refused change left no
  // trace.
  EXPECT_EQ(UserDefaults(path()).string("username"), "kept");
  EXPECT_FALSE(UserDefaults(path()).contains("huge"));
  EXPECT_LE(QFileInfo(path()).size(), UserDefaults::kMaxFileBytes);
}

// Every write replaces the whole file: one that changes nothing is skipped.
TEST_F(UserDefaultsTest, AnUnchangedValueLeavesTheFileAlone) {
  UserDefaults d(path());
  d.setString("username", "a");
  d.setInteger("user_id", 7);
  d.setDictionary("uidABC", {{"push", 1}});
  // A replaced file has another inode, so comparing the numbers shows whether a write took place,
  // without relying on the resolution of file times. The changed value at the end proves that the
  // measure does notice a write.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(path().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
  };
  const auto written = inode();
  d.setString("username", "a");
  d.setInteger("user_id", 7);
  d.setDictionary("uidABC", {{"push", 1}});
  d.remove("absent");
  EXPECT_EQ(inode(), written);
  d.setString("username", "b");
  EXPECT_NE(inode(), written);
}

#include "devices/device_list_cache.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/testing/pipe_in_place.h"
#include "platform/testing/told_file_faults.h"

namespace devices {
namespace {

constexpr int64_t kUser = 7;

// The kept list lives in the data folder under PORCHLIGHT_HOME; each case gets a home of its own.
class OwnHome {
 public:
  explicit OwnHome(const QString& home) : saved_(qgetenv("PORCHLIGHT_HOME")) {
    qputenv("PORCHLIGHT_HOME", home.toUtf8());
  }
  ~OwnHome() { qputenv("PORCHLIGHT_HOME", saved_); }

 private:
  QByteArray saved_;
};

// A kept list that cannot be read is not shown, and the user hears of it once; a pipe in its
// place held the main thread for good.
TEST(DeviceListCache, AKeptListThatCannotBeReadIsNotShownAndIsToldOnce) {
  QTemporaryDir homes;
  platform::testing::ToldFileFaults told;
  const QByteArray saved = R"({"user_id":"7","saved":"2026-12-01T10:00:00.000Z","own":[],)";
  using Kind = platform::testing::StandIn::Kind;
  struct Case {
    const char* name;
    Kind kind;
    QByteArray bytes;  // the file's
    bool read = false;
  };
  const Case cases[] = {
      {"this user's list", Kind::File, saved + R"("shared":[]})", true},
      {"a pipe", Kind::Pipe, {}},
      {"a folder", Kind::Folder, {}},
      {"too large", Kind::File,
       saved + R"("shared":[],"pad":")" + QByteArray(DeviceListCache::kMaxFileBytes, ' ') + "\"}"},
      {"damaged", Kind::File, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    OwnHome home(homes.filePath(c.name));
    const QString path = DeviceListCache::path();
    const platform::testing::StandIn standIn(path, c.kind, c.bytes);
    ASSERT_TRUE(standIn.made());
    EXPECT_EQ(DeviceListCache::load(kUser).has_value(), c.read);
    EXPECT_EQ(DeviceListCache::load(kUser).has_value(), c.read);
    EXPECT_FALSE(standIn.waitedOnPipe()) << "the read waited on the pipe";
    const auto messages = told.messages();
    ASSERT_EQ(messages.size(), c.read ? 0u : 1u);
    if (!c.read) {
      EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
    }
  }
}

}  // namespace
}  // namespace devices

/*
 * Checks that a device's settings texts survive a save to the defaults file and a reload, and what
 * loading gives when the entry is missing, of another type or holds unknown keys. The fixture
 * gives every test a fresh temporary file and collects log lines, since odd entries are reported
 * there and not to the caller.
 */
#include "settings/device_settings_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonValue>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/dlog.h"
#include "platform/user_defaults.h"

namespace {

using settings::DeviceSettingsModel;

class DeviceSettingsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds a pointer to this fixture, so TearDown has to remove it; a later log line
    // would otherwise write into a destroyed vector.
    platform::setLogSink([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override { platform::setLogSink(nullptr); }

  bool logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Has to stay above defaults: members are built in order, and the file path below needs the
  // directory.
  QTemporaryDir dir;
  platform::UserDefaults defaults{QDir(dir.path()).filePath("defaults.json")};
  std::vector<std::string> log;
};

TEST_F(DeviceSettingsModelTest, KeepsTheTextsUnderTheBareUidAcrossReloads) {
  DeviceSettingsModel m;
  m.uuid = "DEV-1";
  m.recSettings = "On";
  m.firmwareVersion = "V1.9 12";
  DeviceSettingsModel::saveModelToUserdefault(m, defaults);
  // Makes the checks below read what was written to the file, not what is still in memory.
  defaults.reload();

  const QVariantMap stored = defaults.dictionary("DEV-1");
  EXPECT_EQ(stored.value("recSettings").toString(), "On");
  EXPECT_FALSE(stored.contains("timezone"));  // never set, never stored

  const auto back = DeviceSettingsModel::modelFromUserdefault("DEV-1", defaults);
  EXPECT_EQ(back.recSettings, "On");
  EXPECT_EQ(back.firmwareVersion, "V1.9 12");
  EXPECT_TRUE(back.timezone.isNull());
}

TEST_F(DeviceSettingsModelTest, UnknownUidGivesOnlyTheUid) {
  const auto m = DeviceSettingsModel::modelFromUserdefault("NEW", defaults);
  EXPECT_EQ(m.uuid, "NEW");
  EXPECT_TRUE(m.recSettings.isNull());
  EXPECT_TRUE(m.firmwareVersion.isNull());
  EXPECT_TRUE(m.timezone.isNull());
}

TEST_F(DeviceSettingsModelTest, TheKeyWinsOverTheStoredUidAndExtraKeysAreLogged) {
  defaults.setDictionary("DEV-2", {{"uuid", "OTHER"}, {"timezone", "UTC+1"}, {"colour", "red"}});
  const auto m = DeviceSettingsModel::modelFromUserdefault("DEV-2", defaults);
  EXPECT_EQ(m.uuid, "DEV-2");
  EXPECT_EQ(m.timezone, "UTC+1");
  EXPECT_TRUE(logged("colour"));
}

TEST_F(DeviceSettingsModelTest, SomethingElseUnderTheUidLoadsEmptyAndIsLogged) {
  // A number stands where a dictionary belongs; loading still returns a usable model with just the
  // uid.
  defaults.setValue("DEV-3", QJsonValue(42));
  const auto m = DeviceSettingsModel::modelFromUserdefault("DEV-3", defaults);
  EXPECT_EQ(m.uuid, "DEV-3");
  EXPECT_TRUE(m.recSettings.isNull());
  EXPECT_TRUE(logged("not a dictionary"));
}

TEST_F(DeviceSettingsModelTest, ARecordWithoutUidIsNotStored) {
  DeviceSettingsModel m;
  m.recSettings = "On";
  DeviceSettingsModel::saveModelToUserdefault(m, defaults);
  // The uid is the key, so a record stored without one would turn up under the empty key.
  EXPECT_FALSE(defaults.contains(""));
}

}  // namespace

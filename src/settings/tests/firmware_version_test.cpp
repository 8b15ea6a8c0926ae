#include <gtest/gtest.h>

#include "settings/firmware_version_model.h"

namespace {

TEST(FirmwareVersion, OffersAnUpdateWhenEitherTokenIsBehind) {
  const struct {
    QString installed;
    QString newest;
    bool offered;
  } cases[] = {
      {"A 2", "B 1", true},  // the first token is enough
      {"B 1", "B 2", true},
      {"V1.0 7", "V1.0 7", false},   // equal
      {"V1.1 7", "V1.0 7", false},   // installed is newer
      {"V1.0", "V1.1 7", true},      // no space: two empty tokens
      {"V1.0 7", "V1.1  7", false},  // three parts: the newest is two empty tokens
      {"", "", false},
      {"1.9 2", "1.10 2", true},  // parts compare as numbers
      {"1.10 2", "1.9 2", false},
      {"V1.9 2", "V1.10 2", true},
      {"1.02 2", "1.10 2", true},  // fixed-width texts order as before
      {"1.10 2", "1.02 2", false},
      {"1.9 9", "1.9 10", true},
      {"1.9.1 2", "1.9 2", false},
      {"1.9 2", "1.9.1 2", true},
      {"1.9a 2", "1.10 2", false},  // not all digits: text, "1.9a" after "1.10"
      {"1.99999999999999999999 1", "1.100000000000000000000 1", true},
  };
  for (const auto& c : cases) {
    settings::FirmwareVersionModel m;
    m.setOldVersion(c.installed);
    m.setVersion(c.newest);
    EXPECT_EQ(m.updateOffered(), c.offered)
        << c.installed.toStdString() << " -> " << c.newest.toStdString();
  }
}

}  // namespace

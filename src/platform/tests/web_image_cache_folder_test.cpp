#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/testing/file_mode.h"
#include "platform/web_image_manager.h"

namespace {

// The device and event pictures kept on disk are the user's alone from the moment their folder
// is made, not only from the next start's tightening.
TEST(WebImageCacheFolder, IsMadeTheUsersAlone) {
  QTemporaryDir home;
  const QString folder = home.filePath("Caches/WebImageCache");
  platform::WebImageManager manager(folder);
  EXPECT_EQ(platform::testing::modeOf(folder), 0700u);
}

}  // namespace

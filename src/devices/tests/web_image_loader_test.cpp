#include "platform/web_image_loader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "local_world.h"
#include "platform/testing/wait.h"

namespace platform {
namespace {

using testing::quietFor;
using testing::waitUntil;

// Pictures served by the simulated cloud over HTTPS.
class WebImages : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = std::make_unique<WebImageManager>(dir_.filePath("images")); }

  QUrl picture(const std::string& uid) {
    return QUrl(QString::fromStdString(
        "https://127.0.0.1:" + std::to_string(world_->cloud().port()) + "/images/" + uid + ".png"));
  }
  int downloads() {
    int n = 0;
    for (const auto& r : world_->cloud().requests()) n += r.path.starts_with("/images/");
    return n;
  }

  QTemporaryDir dir_;
  devsim::LocalWorld world_;
  std::unique_ptr<WebImageManager> manager_;
};

TEST_F(WebImages, DownloadsOnceThenMemoryThenDisk) {
  const QUrl url = picture("PLCAM000000000000001");
  QImage shown;
  WebImageLoader loader(*manager_);
  loader.setImageWithURL(url, [&](const QImage& image) { shown = image; });
  ASSERT_TRUE(waitUntil([&] { return !shown.isNull(); }, 20000));
  EXPECT_EQ(shown.size(), QSize(320, 240));
  EXPECT_EQ(downloads(), 1);

  QImage again;
  loader.setImageWithURL(url, [&](const QImage& image) { again = image; });
  EXPECT_FALSE(again.isNull());  // from memory, before the call returns

  manager_->clearMemory();
  QImage fromDisk;
  loader.setImageWithURL(url, [&](const QImage& image) { fromDisk = image; });
  ASSERT_TRUE(waitUntil([&] { return !fromDisk.isNull(); }, 20000));
  EXPECT_EQ(downloads(), 1);
  EXPECT_TRUE(QFile::exists(manager_->diskPathFor(url)));
}

TEST_F(WebImages, ReusedViewShowsOnlyItsNewPicture) {
  world_->cloud().setDelay("GET", "/images/{name}", 300);
  std::vector<QUrl> shownFor;
  WebImageLoader loader(*manager_);
  const QUrl first = picture("PLCAM000000000000001");
  const QUrl second = picture("PLLOCK00000000000001");
  loader.setImageWithURL(first, [&](const QImage&) { shownFor.push_back(first); });
  loader.setImageWithURL(second, [&](const QImage&) { shownFor.push_back(second); });
  ASSERT_TRUE(waitUntil([&] { return !shownFor.empty(); }, 20000));
  quietFor(900);  // 3x the 300 ms the cloud holds each picture
  EXPECT_EQ(shownFor, std::vector<QUrl>{second});
}

TEST_F(WebImages, FailedUrlIsAskedAgainOnlyWhenRetrying) {
  const QUrl missing = picture("PLNOPICTURE000000001");
  WebImageLoader loader(*manager_);
  int answers = 0;
  QImage last;
  auto show = [&](const QImage& image) {
    ++answers;
    last = image;
  };
  loader.setImageWithURL(missing, show);
  ASSERT_TRUE(waitUntil([&] { return answers == 1; }, 20000));
  EXPECT_TRUE(last.isNull());
  loader.setImageWithURL(missing, show);
  ASSERT_TRUE(waitUntil([&] { return answers == 2; }, 20000));
  EXPECT_EQ(downloads(), 1);
  loader.setImageWithURL(missing, show, WebImageManager::RetryFailed);
  ASSERT_TRUE(waitUntil([&] { return answers == 3; }, 20000));
  EXPECT_EQ(downloads(), 2);
}

TEST_F(WebImages, CancelledLoadNeverAnswers) {
  world_->cloud().setDelay("GET", "/images/{name}", 200);
  bool answered = false;
  {
    WebImageLoader loader(*manager_);
    loader.setImageWithURL(picture("PLCAM000000000000001"),
                           [&](const QImage&) { answered = true; });
  }
  quietFor(600);  // 3x the 200 ms the cloud holds the picture
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace platform

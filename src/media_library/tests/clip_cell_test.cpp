#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "clip_fixture.h"
#include "image_cache/pok_image_cache.h"
#include "media_library/clip_library.h"
#include "media_library/local_video_collection_view_cell.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace media_library {
namespace {

using platform::testing::waitUntil;
using testing::clipBytes;
using testing::putClip;

// Thumbnail jobs held until the test runs them, on a thread of their own as the pool would.
class HeldJobs {
 public:
  HeldJobs() {
    LocalVideoCollectionViewCell::setThumbnailRunner(
        [this](std::function<void()> job) { jobs_.push_back(std::move(job)); });
  }
  ~HeldJobs() { LocalVideoCollectionViewCell::setThumbnailRunner(nullptr); }
  size_t size() const { return jobs_.size(); }
  void run(size_t i) { std::thread(jobs_[i]).join(); }

 private:
  std::vector<std::function<void()>> jobs_;
};

class Presses : public LocalVideoCollectionViewCellDelegate {
 public:
  void didClickDeleteButtonWithIndexPath(ui::IndexPath p) override { log.push_back({'d', p}); }
  void didClickPlayButtonWithIndexPath(ui::IndexPath p) override { log.push_back({'p', p}); }
  std::vector<std::pair<char, ui::IndexPath>> log;
};

class ClipCell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::useTemporaryHome(); }
  void SetUp() override {
    QDir(events::ClipFiles::folder()).removeRecursively();
    putClip("1_1.mp4", clipBytes(1.0, false, 90));
    putClip("2_1.mp4", clipBytes(1.0, false, 120));
    cell_.resize(157, 118);
  }
  // Nothing is written once the test is over.
  void TearDown() override { PokImageCache::shareImageCache().flush(); }
  static LocalVideoModel clip(const QString& name, double duration = 1.0) {
    return {name, "other", QDir(events::ClipFiles::folder()).filePath(name), duration};
  }
  LocalVideoCollectionViewCell cell_;
};

TEST_F(ClipCell, ALateThumbnailForAnEarlierClipIsDropped) {
  HeldJobs jobs;
  QSignalSpy shown(&cell_, &LocalVideoCollectionViewCell::thumbnailShown);
  cell_.refreshUIWithVideoFileModel(clip("1_1.mp4"));
  cell_.refreshUIWithVideoFileModel(clip("2_1.mp4", 3601));
  EXPECT_EQ(cell_.durationLabel()->text(), "1:00:01");
  ASSERT_EQ(jobs.size(), 2u);
  jobs.run(1);
  ASSERT_TRUE(shown.wait());
  EXPECT_EQ(cell_.thumImageView()->image().size(), QSizeF(100, 75));
  // The first clip's job was dropped before it began: nothing made, nothing shown.
  jobs.run(0);
  EXPECT_TRUE(PokImageCache::shareImageCache()
                  .imageFromMemoryCacheForKey(clip("1_1.mp4").filePath)
                  .isNull());
  EXPECT_FALSE(shown.wait(300));
  EXPECT_EQ(cell_.thumImageView()->image().size(), QSizeF(100, 75));
}

TEST_F(ClipCell, AResultArrivingAfterTheCellMovedOnIsNotShown) {
  HeldJobs jobs;
  QSignalSpy shown(&cell_, &LocalVideoCollectionViewCell::thumbnailShown);
  cell_.refreshUIWithVideoFileModel(clip("1_1.mp4"));
  // The job runs to its end; the cell scrolls away before the result reaches the main thread.
  jobs.run(0);
  cell_.cancelThumbnail();
  EXPECT_FALSE(shown.wait(300));
  EXPECT_TRUE(cell_.thumImageView()->image().isNull());
}

// A recording cut short by a crash shows its first picture; a clip that cannot be read says
// so and offers no play, and the cell shows the next clip as usual.
TEST_F(ClipCell, ACrashedRecordingShowsItsPictureAndADamagedClipSaysSo) {
  putClip("3_1.mp4", testing::fragmented(clipBytes(2.0, false, 120), false));
  QSignalSpy shown(&cell_, &LocalVideoCollectionViewCell::thumbnailShown);
  cell_.refreshUIWithVideoFileModel(clip("3_1.mp4"));
  ASSERT_TRUE(shown.wait());
  EXPECT_EQ(cell_.thumImageView()->image().size(), QSizeF(100, 75));

  cell_.refreshUIWithVideoFileModel(clip("4_1.mp4", ClipLibrary::kDamaged));
  EXPECT_EQ(cell_.durationLabel()->text(), platform::Strings::get("LocalVideoViewLanguage7"));
  EXPECT_TRUE(cell_.playButton()->isHidden());
  cell_.refreshUIWithVideoFileModel(clip("1_1.mp4"));
  EXPECT_EQ(cell_.durationLabel()->text(), "0:01");
  EXPECT_FALSE(cell_.playButton()->isHidden());
}

TEST_F(ClipCell, PlayTapAndDeleteReportTheCellsIndexPath) {
  Presses presses;
  cell_.setIndexPath({2, 5});
  cell_.playButton()->click();  // no delegate yet: nothing
  cell_.setDelegate(&presses);
  cell_.playButton()->click();
  cell_.deleteButton()->click();
  cell_.show();
  QTest::mouseClick(cell_.thumImageView(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(waitUntil([&] { return presses.log.size() == 3; }));
  const std::vector<std::pair<char, ui::IndexPath>> expected{
      {'p', {2, 5}}, {'d', {2, 5}}, {'p', {2, 5}}};
  EXPECT_EQ(presses.log, expected);
}

}  // namespace
}  // namespace media_library

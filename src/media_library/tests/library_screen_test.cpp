/*
 * Drives the clip library screen in a real window, against clip files written to a temporary home.
 * The fixture puts two clips in the folder, open() shows the screen and waits for its first
 * rebuild, and the tests then press play or delete, add files or make the screen appear again.
 * Rebuilds and deletions finish later than the calls that start them, so the tests wait on the
 * rebuild count or on the list before they compare. Deletions are checked both in the list and on
 * disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <set>

#include "clip_fixture.h"
#include "devices/global_device_models_manager.h"
#include "events/alarm_log_manager_view_controller.h"
#include "image_cache/pok_image_cache.h"
#include "media_library/local_video_manager_view_controller.h"
#include "media_library/local_view_head_collection_reusable_view.h"
#include "platform/background_pool.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/testing/system_zone.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/my_image.h"

namespace media_library {
namespace {

using platform::testing::waitUntil;
using testing::clipBytes;
using testing::putClip;

// Records the file names it is asked to play, so a test can tell which presses got through.
class Player : public LocalVideoManagerViewControllerDelegate {
 public:
  void playRecordVideoWithVideoModel(const LocalVideoModel& model) override {
    played.push_back(model.fileName);
  }
  std::vector<QString> played;
};

class LibraryScreen : public ::testing::Test {
 protected:
  // SetUp and TearDown remove the whole clip folder, so the home has to be a temporary one before
  // the first test runs.
  static void SetUpTestSuite() { platform::testing::useTemporaryHome(); }
  void SetUp() override {
    // Thumbnail jobs run on the fixture's own pool, which lets TearDown end them at a known point.
    LocalVideoCollectionViewCell::setThumbnailRunner(
        [this](std::function<void()> job) { thumbnails_->async(std::move(job)); });
    QDir(events::ClipFiles::folder()).removeRecursively();
    // The two clips are 86400 seconds apart, exactly one day, so they land in two day groups.
    putClip("1709668800_1.mp4", clipBytes(1.0));
    putClip("1709582400_1.mp4", clipBytes(1.0));
  }
  void TearDown() override {
    window_.reset();
    screen_.reset();
    // No thumbnail is made, nor written, once the test is over.
    thumbnails_.reset();
    // The runner is set statically and captures this fixture, so it must be replaced before the
    // fixture is destroyed.
    LocalVideoCollectionViewCell::setThumbnailRunner(nullptr);
    PokImageCache::shareImageCache().flush();
    QDir(events::ClipFiles::folder()).removeRecursively();
  }

  // The library on screen, its first rebuild in.
  void open() {
    screen_ = std::make_shared<LocalVideoManagerViewController>();
    screen_->setRebuildObserver([this] {
      ++installs_;
      // Runs at each rebuild. A multiset keeps repeats, so a clip listed twice gives a count of 2
      // and fails here, whichever test is running.
      std::multiset<QString> seen;
      for (const auto& group : screen_->dataSource())
        for (const auto& clip : group.videoFiles) seen.insert(clip.fileName);
      for (const auto& name : seen) EXPECT_EQ(seen.count(name), 1u) << name.toStdString();
    });
    screen_->setDelegate(player_);
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(std::make_shared<ui::NavigationController>(screen_));
    window_->show();
    // Showing the window starts the rebuild, but the list is filled later; the observer's count
    // tells when.
    ASSERT_TRUE(waitUntil([&] { return installs_ == 1; }));
  }

  // Flattens the day groups in display order, so one comparison covers both the grouping order and
  // the order within a day.
  QStringList names() const {
    QStringList out;
    for (const auto& group : screen_->dataSource())
      for (const auto& clip : group.videoFiles) out << clip.fileName;
    return out;
  }

  // The expected days and times are the file names' epoch seconds read in UTC: 1709668800 is
  // 2024-03-05 20:00:00. In a zone five hours ahead it would be 01:00 on the next day, and the
  // headers would not match.
  platform::testing::SystemZone zone_{"UTC"};
  // An optional, so that TearDown can destroy the pool before it resets the runner and removes the
  // folder.
  std::optional<platform::BackgroundPool> thumbnails_{std::in_place, 2u};
  std::shared_ptr<Player> player_ = std::make_shared<Player>();
  std::shared_ptr<LocalVideoManagerViewController> screen_;
  std::unique_ptr<ui::Window> window_;
  int installs_ = 0;
};

TEST_F(LibraryScreen, OverlappingRebuildsShowOneList) {
  open();
  EXPECT_EQ(names(), QStringList({"1709668800_1.mp4", "1709582400_1.mp4"}));
  putClip("1709755200_1.mp4", clipBytes(1.0));
  // A pull and a finished download at once: the list empties, then the newest rebuild fills it.
  screen_->getLocalRecVideoFiles();
  // Checked without waiting: the list is cleared before the call returns, and the new one comes in
  // later.
  EXPECT_TRUE(screen_->dataSource().empty());
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::DownloadVideoFileSuccessfully);
  // Waits for content and not for a number of installs, because the test leaves open how many of
  // the two overlapping rebuilds deliver a list.
  ASSERT_TRUE(waitUntil([&] { return !screen_->dataSource().empty(); }));
  EXPECT_EQ(names(), QStringList({"1709755200_1.mp4", "1709668800_1.mp4", "1709582400_1.mp4"}));
}

TEST_F(LibraryScreen, TheGridShowsEachDayUnderItsHeaderWithThumbnails) {
  open();
  auto* grid = screen_->videoCollectionView();
  ASSERT_EQ(grid->numberOfSections(), 2);
  // Sections run from the newest day down, so section 1 holds 1709582400, which is 2024-03-04.
  auto* header = static_cast<LocalViewHeadCollectionReusableView*>(grid->headerForSection(1));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->titleLabel()->text(), "2024-03-04");
  auto* cell = static_cast<LocalVideoCollectionViewCell*>(grid->cellForItem({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->size(), QSize(158, 118));
  EXPECT_EQ(cell->durationLabel()->text(), "0:01");
  // The cell exists before its thumbnail, which a pool job makes, so the picture has to be waited
  // for.
  ASSERT_TRUE(waitUntil([&] { return !cell->thumImageView()->image().isNull(); }));
  EXPECT_EQ(cell->thumImageView()->image().size(), QSizeF(100, 56));
}

TEST_F(LibraryScreen, ComingBackFromThePlayerKeepsTheList) {
  open();
  screen_->didClickPlayButtonWithIndexPath({0, 0});
  screen_->didClickPlayButtonWithIndexPath({2, 0});  // past the list: nothing
  EXPECT_EQ(player_->played, std::vector<QString>{"1709668800_1.mp4"});
  EXPECT_TRUE(screen_->isToSubVC());
  // Plays the part of the player covering the screen and then closing. Because isToSubVC was set
  // by the play press, this return keeps the list and clears the flag.
  screen_->beginAppearanceTransition(false, false);
  screen_->endAppearanceTransition();
  screen_->beginAppearanceTransition(true, false);
  screen_->endAppearanceTransition();
  EXPECT_FALSE(screen_->isToSubVC());
  EXPECT_FALSE(screen_->dataSource().empty());
  // The next appearance rebuilds.
  screen_->beginAppearanceTransition(false, false);
  screen_->endAppearanceTransition();
  screen_->beginAppearanceTransition(true, false);
  screen_->endAppearanceTransition();
  // With the flag cleared, this return empties the list at once and starts the second rebuild. The
  // install count going from 1 to 2 also shows that the first return started none.
  EXPECT_TRUE(screen_->dataSource().empty());
  ASSERT_TRUE(waitUntil([&] { return installs_ == 2; }));
}

TEST_F(LibraryScreen, AConfirmAfterARebuildDeletesTheNamedClip) {
  open();
  screen_->didClickDeleteButtonWithIndexPath({0, 0});
  auto* alert = qobject_cast<ui::AlertController*>(ui::currentViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->message().contains("2024-03-05 20:00:00")) << "the clip pressed, by its time";
  EXPECT_FALSE(alert->message().contains(".mp4")) << "not by its file name";
  // A newer clip arrives while the alert is up: index path (0, 0) is now another clip.
  putClip("1709755200_1.mp4", clipBytes(1.0));
  screen_->getLocalRecVideoFiles();
  // The rebuild has to be in before the confirm, or index path (0, 0) would still mean the clip
  // that was pressed.
  ASSERT_TRUE(waitUntil([&] { return installs_ == 2; }));
  ASSERT_EQ(screen_->dataSource()[0].videoFiles[0].fileName, "1709755200_1.mp4");
  // A second press while the alert is up shows nothing more.
  screen_->didClickDeleteButtonWithIndexPath({1, 0});
  EXPECT_EQ(ui::currentViewController(), alert);

  // Button 1 confirms and button 0 cancels. The confirm must act on the clip remembered at the
  // press: going by index path would delete 1709755200_1.mp4.
  alert->buttonAt(1)->click();
  // An exact size of 2 passes over both the old list of three and a list that is empty during a
  // rebuild.
  ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }));
  EXPECT_EQ(names(), QStringList({"1709755200_1.mp4", "1709582400_1.mp4"}));
  EXPECT_FALSE(QFile::exists(QDir(events::ClipFiles::folder()).filePath("1709668800_1.mp4")));
  EXPECT_TRUE(QFile::exists(QDir(events::ClipFiles::folder()).filePath("1709755200_1.mp4")));
  // Its day had no other clip: the day is gone.
  ASSERT_EQ(screen_->dataSource().size(), 2u);
  EXPECT_EQ(screen_->dataSource()[1].groupName, "2024-03-04");
}

TEST_F(LibraryScreen, TheDeleteQuestionNamesTheClipsDeviceByTheAccountsName) {
  auto device = std::make_shared<devices::DeviceModel>();
  device->uuid = "PLLANDEV000000000001";
  device->name = "Front door";
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  registry.addDeviceModel(device);
  putClip("1709755200_PLLANDEV000000000001.mp4", clipBytes(1.0));
  open();
  screen_->didClickDeleteButtonWithIndexPath({0, 0});
  // The registry is shared by the whole process, so the device is taken out before any assertion
  // can end the test early. The alert already has its text by then.
  registry.deleteDeviceModelWithUid(device->uuid);
  auto* alert = qobject_cast<ui::AlertController*>(ui::currentViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(
      alert->message(),
      platform::Strings::get("LocalVideoViewLanguage8").arg("Front door", "2024-03-06 20:00:00"));
}

TEST_F(LibraryScreen, AClipStoredUnderADeletedNameShowsItsOwnThumbnail) {
  open();
  const QString path = QDir(events::ClipFiles::folder()).filePath("1709582400_1.mp4");
  // Reads the first clip's thumbnail while the clip exists, so that a stale copy could turn up
  // later under the same path.
  EXPECT_EQ(MyImage::getImageFilePath(path).size(), QSize(100, 56));
  screen_->didClickDeleteButtonWithIndexPath({1, 0});
  auto* alert = qobject_cast<ui::AlertController*>(ui::currentViewController());
  ASSERT_NE(alert, nullptr);
  alert->buttonAt(1)->click();
  ASSERT_TRUE(waitUntil([&] { return names().size() == 1; }));
  // Lets pending cache work finish before a new clip takes the old name.
  PokImageCache::shareImageCache().flush();
  // This clip has other proportions, giving 100x75 where the first gave 100x56, so the size alone
  // tells whose thumbnail comes back.
  putClip("1709582400_1.mp4", clipBytes(1.0, false, 120));
  EXPECT_EQ(MyImage::getImageFilePath(path).size(), QSize(100, 75));
}

TEST_F(LibraryScreen, CancelKeepsTheClip) {
  open();
  screen_->didClickDeleteButtonWithIndexPath({1, 0});
  auto* alert = qobject_cast<ui::AlertController*>(ui::currentViewController());
  ASSERT_NE(alert, nullptr);
  alert->buttonAt(0)->click();
  // The alert takes time to go; once the library is in front again, the cancel has been handled.
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == screen_.get(); }));
  EXPECT_EQ(names().size(), 2);
  EXPECT_TRUE(QFile::exists(QDir(events::ClipFiles::folder()).filePath("1709582400_1.mp4")));
}

TEST_F(LibraryScreen, TheMessagesTabShowsThisLibraryAndPlaysItsClips) {
  // The tab receives a factory function and not a finished screen. The cast further down checks
  // that the controller it holds is this library. open() is not used here, so there is no install
  // count to wait on.
  auto tab = std::make_shared<events::AlarmLogManagerViewController>(
      &LocalVideoManagerViewController::withDelegate);
  window_ = std::make_unique<ui::Window>();
  window_->setRootViewController(std::make_shared<ui::NavigationController>(tab));
  window_->show();
  auto library = std::dynamic_pointer_cast<LocalVideoManagerViewController>(tab->localVMVC());
  ASSERT_NE(library, nullptr);
  tab->selectViewControllerWithIndex(1);
  ASSERT_TRUE(waitUntil([&] { return library->dataSource().size() == 2; }));
  // The tab hears the clip (its player draws with OpenGL, which the clip player's own tests
  // cover on the X display).
  library->didClickPlayButtonWithIndexPath({0, 0});
  EXPECT_TRUE(library->isToSubVC());
}

}  // namespace
}  // namespace media_library

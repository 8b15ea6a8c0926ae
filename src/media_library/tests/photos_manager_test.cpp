/*
 * Exercises saving pictures and clips through the shared PhotosManager, from the access prompt to
 * the files on disk. Each test starts with empty folders and access 0, asks for saves, answers a
 * prompt where one comes up, and compares the listener's reports with what was written. Writing
 * happens in the background and reports arrive on the main thread, so tests call settle() or wait
 * for the expected number of reports first. The manager outlives each test, so the fixture drains
 * it and takes its listener away at the end.
 */
#include "platform/photos_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "image_cache/pok_image_cache.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/testing/file_mode.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace media_library {
namespace {

using platform::PhotosManager;
using platform::PhotosManagerDelegate;
using platform::testing::modeOf;
using platform::testing::quietFor;
using platform::testing::waitUntil;

class Listener : public PhotosManagerDelegate {
 public:
  void saveImageWithSuccess(bool success) override { reports.push_back(success); }
  // One entry per report, in order of arrival, so a missing or doubled report shows up as well as
  // a wrong one.
  std::vector<bool> reports;
};

// A single flat colour, so reading one pixel is enough to tell which picture a file holds.
QImage picture(Qt::GlobalColor color) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Null when the front controller is not an alert, so it also serves to check that no prompt is
// showing.
ui::AlertController* shownAlert() {
  return qobject_cast<ui::AlertController*>(ui::currentViewController());
}

class Saver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::useTemporaryHome(); }
  void SetUp() override {
    clear();
    window_.setRootViewController(screen_);
    window_.show();
    PhotosManager::shareManager().setDelegate(listener_);
  }
  void TearDown() override {
    // Drained before the folders are cleared, so that no late write puts a file back for the next
    // test.
    PhotosManager::shareManager().drain();
    PhotosManager::shareManager().setDelegate({});
    clear();
  }
  static void clear() {
    QDir(PhotosManager::albumPath()).removeRecursively();
    // The blocked rows leave a plain file at the album's path, which removing a directory does not
    // cover.
    QFile::remove(PhotosManager::albumPath());
    QDir(PhotosManager::videosPath()).removeRecursively();
    // Access is a stored setting and would carry over; at 0 the next picture save prompts.
    platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey, 0);
  }
  static void setAccess(int access) {
    platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey, access);
  }
  // Everything asked so far written and its report in.
  static void settle() {
    PhotosManager::shareManager().drain();
    quietFor(100);  // the report's hop to the main thread, which takes far less
  }
  // Gives an empty list when the album was never made, so a count of 0 covers that case too.
  static QStringList album() { return QDir(PhotosManager::albumPath()).entryList(QDir::Files); }

  std::shared_ptr<Listener> listener_ = std::make_shared<Listener>();
  std::shared_ptr<ui::ViewController> screen_ = std::make_shared<ui::ViewController>();
  ui::Window window_;
};

struct SaverCase {
  const char* name;
  int access;
  // Empty means that no prompt is expected; if one appears anyway, the later check for a shown
  // alert fails.
  std::optional<bool> allow;  // the prompt's answer, when one is asked
  bool blocked;               // a file stands where the album would be made
  // An empty list means no report at all, which differs from a report of false: the Restricted row
  // expects silence.
  std::vector<bool> reports;
  int files;
  int accessAfter;
};

// Adds the parameter on top of Saver, so the plain tests can use the same fixture without one.
class SaverTable : public Saver, public ::testing::WithParamInterface<SaverCase> {};

TEST_P(SaverTable, AccessAlbumAndAnswerGiveReportsTipAndFiles) {
  const SaverCase& c = GetParam();
  setAccess(c.access);
  if (c.blocked) {
    // Opening for writing creates an empty file at the album's path, so the folder cannot be made
    // there.
    QFile block(PhotosManager::albumPath());
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
  }
  std::optional<PhotosManager::WriteFault> heard;
  PhotosManager::shareManager().saveImage(picture(Qt::red),
                                          [&](PhotosManager::WriteFault fault) { heard = fault; });
  if (c.allow) {
    auto* prompt = shownAlert();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title(), platform::Strings::get("PhotosAccessLanguage1"));
    prompt->buttonAt(*c.allow ? 1 : 0)->click();
    // The alert has to be gone before the later check that nothing is showing.
    ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == screen_.get(); }));
  }
  settle();
  EXPECT_EQ(listener_->reports, c.reports);
  EXPECT_EQ(shownAlert(), nullptr);
  EXPECT_EQ(album().size(), c.blocked ? 0 : c.files);
  EXPECT_EQ(PhotosManager::access(), c.accessAfter);
  // Only a file that could not be written is a fault the caller hears of; a refusal is not.
  EXPECT_EQ(heard,
            c.blocked ? std::optional(PhotosManager::WriteFault::WriteFailed) : std::nullopt);
}

// The outcomes in short: access 3 saves at once, 1 does nothing and reports nothing, and 0 and 2
// both prompt. Allowing leaves 3 and refusing leaves 2. AllowedUnwritable goes the longest way: it
// starts at 0, the prompt is allowed, access becomes 3, the album cannot be made, and the result
// is one false report plus WriteFailed. A refusal also reports false, but the fault callback stays
// unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaverTable,
    ::testing::Values(SaverCase{"Authorized", 3, {}, false, {true}, 1, 3},
                      SaverCase{"AuthorizedUnwritable", 3, {}, true, {false}, 0, 3},
                      SaverCase{"RefusedAskedAgainAndAllowed", 2, true, false, {true}, 1, 3},
                      SaverCase{"RefusedAskedAgainAndRefused", 2, false, false, {false}, 0, 2},
                      SaverCase{"Restricted", 1, {}, false, {}, 0, 1},
                      SaverCase{"AskedAndAllowed", 0, true, false, {true}, 1, 3},
                      SaverCase{"AskedAndRefused", 0, false, false, {false}, 0, 2},
                      SaverCase{"AllowedUnwritable", 0, true, true, {false}, 0, 3}),
    [](const auto& info) { return info.param.name; });

// On a real file system that is full (ENOSPC): a 64 KiB tmpfs as the home, filled up.
TEST_F(Saver, APictureOnAFullDiskIsNotSavedAndTheCallerHearsWhy) {
  // The test has two branches. When a small disk is given, it does the real check there; otherwise
  // it asks for a run on such a disk, further down, and takes over that run's result.
  if (const QString disk = platform::testing::smallDisk(); !disk.isEmpty()) {
    qputenv("PORCHLIGHT_HOME", disk.toUtf8());
    setAccess(PhotosManager::Authorized);
    QFile filler(QDir(disk).filePath("filler"));
    // Unbuffered, so each write's result comes from the disk itself and not from a buffer in
    // memory.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Writes 4096 bytes at a time until a write comes up short; 64 KiB has room for at most 16
    // such blocks.
    while (filler.write(block) == block.size()) {
    }
    std::optional<PhotosManager::WriteFault> heard;
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    PhotosManager::shareManager().saveImage(
        image, [&](PhotosManager::WriteFault fault) { heard = fault; });
    ASSERT_TRUE(waitUntil([&] { return heard.has_value(); }));
    EXPECT_EQ(heard, PhotosManager::WriteFault::DiskFull);
    // The fault callback and the listener's report are separate signals, so having the first does
    // not mean the second is in.
    settle();
    EXPECT_EQ(listener_->reports, std::vector<bool>{false});
    // A failed save must not leave a partial file behind.
    EXPECT_TRUE(album().isEmpty());
    return;
  }
  QTemporaryDir mountPoint;
  const auto run = platform::testing::runOnSmallDisk(mountPoint.path(), 64);
  // A machine that cannot provide the small disk skips the test; only a run that took place can
  // fail it.
  if (!run.ran) GTEST_SKIP() << run.output;
  EXPECT_TRUE(run.passed) << run.output;
}

TEST_F(Saver, SavesBehindThePromptEachKeepTheirPicture) {
  PhotosManager::shareManager().saveImage(picture(Qt::red));
  // Asked while the first save still waits for an answer. If the manager held only one pending
  // picture, the album would end up with the same colour twice.
  PhotosManager::shareManager().saveImage(picture(Qt::blue));
  auto* prompt = shownAlert();
  ASSERT_NE(prompt, nullptr);
  prompt->buttonAt(1)->click();
  ASSERT_TRUE(waitUntil([&] { return listener_->reports.size() == 2; }));
  EXPECT_EQ(listener_->reports, std::vector<bool>({true, true}));
  // One prompt for both, and the later picture written last.
  EXPECT_EQ(ui::currentViewController(), screen_.get());
  std::vector<QRgb> colours;
  for (const auto& name : album())
    colours.push_back(QImage(QDir(PhotosManager::albumPath()).filePath(name)).pixel(0, 0));
  // Both sides are sorted, so the check does not depend on how the files are named. The colours
  // are compared exactly, which needs a save that keeps pixel values.
  std::sort(colours.begin(), colours.end());
  std::vector<QRgb> expected{QColor(Qt::red).rgb(), QColor(Qt::blue).rgb()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(colours, expected);
  EXPECT_EQ(QImage(PhotosManager::shareManager().lastSavedPath()).pixel(0, 0),
            QColor(Qt::blue).rgb());
}

TEST_F(Saver, APromptGoneWithoutAnAnswerIsAskedAgain) {
  PhotosManager::shareManager().saveImage(picture(Qt::red));
  ASSERT_NE(shownAlert(), nullptr);
  // Takes the prompt away without pressing a button, so the first save is neither allowed nor
  // refused.
  screen_->dismissViewController(false);
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == screen_.get(); }));
  PhotosManager::shareManager().saveImage(picture(Qt::blue));
  auto* again = shownAlert();
  ASSERT_NE(again, nullptr);
  again->buttonAt(1)->click();
  // Two reports from one OK: the first picture was kept waiting and is saved along with the
  // second.
  ASSERT_TRUE(waitUntil([&] { return listener_->reports.size() == 2; }));
  EXPECT_EQ(listener_->reports, std::vector<bool>({true, true}));
  EXPECT_EQ(album().size(), 2);
}

// "Don't Allow" is no dead end: the next save asks again, and OK then saves it.
TEST_F(Saver, AfterDontAllowTheNextSaveAsksAgain) {
  PhotosManager::shareManager().saveImage(picture(Qt::red));
  auto* prompt = shownAlert();
  ASSERT_NE(prompt, nullptr);
  prompt->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return listener_->reports.size() == 1; }));
  PhotosManager::shareManager().saveImage(picture(Qt::blue));
  auto* again = shownAlert();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->title(), platform::Strings::get("PhotosAccessLanguage1"));
  again->buttonAt(1)->click();
  ASSERT_TRUE(waitUntil([&] { return listener_->reports.size() == 2; }));
  // The refused picture is reported as false and dropped, so the later OK saves the blue one alone
  // and the album holds one file.
  EXPECT_EQ(listener_->reports, std::vector<bool>({false, true}));
  EXPECT_EQ(album().size(), 1);
}

TEST_F(Saver, ClipsAreCopiedWithoutAskingAndNeverOverwritten) {
  const QString source = QDir(platform::Paths::documents()).filePath("clip.mp4");
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("clip bytes");
  }
  // The same source twice must give two files, so the second copy needs a name of its own. The
  // missing source after them gives a false report and no file.
  PhotosManager::shareManager().saveVideo(source);
  PhotosManager::shareManager().saveVideo(source);
  PhotosManager::shareManager().saveVideo(source + ".missing");
  settle();
  EXPECT_EQ(listener_->reports, std::vector<bool>({true, true, false}));
  // Access is still 0 here, where a picture would prompt; clips go through without a question.
  EXPECT_EQ(shownAlert(), nullptr);
  const QStringList saved = QDir(PhotosManager::videosPath()).entryList(QDir::Files);
  ASSERT_EQ(saved.size(), 2);
  for (const auto& name : saved) {
    EXPECT_TRUE(name.endsWith(".mp4")) << name.toStdString();
    QFile file(QDir(PhotosManager::videosPath()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "clip bytes");
  }
  // The source lies in the documents folder, outside what clear() removes.
  QFile::remove(source);
}

// What the app keeps of the front door is the user's alone: a snapshot, a saved clip and a
// cached picture, and the folders the app makes for them.
TEST_F(Saver, SnapshotsSavedClipsAndCachedPicturesAreTheUsersAlone) {
  // Set directly, so the snapshot is written without a prompt to answer.
  setAccess(PhotosManager::Authorized);
  PhotosManager::shareManager().saveImage(picture(Qt::red));
  const QString clip = QDir(platform::Paths::documents()).filePath("clip.mp4");
  {
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("clip bytes");
  }
  PhotosManager::shareManager().saveVideo(clip);
  PokImageCache& cache = PokImageCache::shareImageCache();
  cache.storeImage(picture(Qt::blue), "/front/door.mp4");
  // Makes sure the cached picture is on disk before its mode is read.
  cache.flush();
  settle();
  ASSERT_EQ(album().size(), 1);
  const QStringList clips = QDir(PhotosManager::videosPath()).entryList(QDir::Files);
  ASSERT_EQ(clips.size(), 1);
  // The cache works out the file's place from the key; no clip has to exist at that path.
  const QString cached = cache.diskCachePathWithKey("/front/door.mp4");
  // Folders are expected at 0700, since their owner needs the execute bit to enter them, and files
  // at 0600; neither gives group or others any access.
  const struct {
    QString path;
    mode_t mode;
  } written[] = {
      {PhotosManager::albumPath(), 0700},
      {QDir(PhotosManager::albumPath()).filePath(album()[0]), 0600},
      {QDir(PhotosManager::videosPath()).filePath(clips[0]), 0600},
      {QFileInfo(cached).path(), 0700},
      {cached, 0600},
  };
  for (const auto& w : written) EXPECT_EQ(modeOf(w.path), w.mode) << w.path.toStdString();
  QFile::remove(clip);
}

}  // namespace
}  // namespace media_library

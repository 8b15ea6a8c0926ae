/*
 * Opens the full-screen snapshot browser over a small opener screen and checks what a user would
 * see: page counter, picture frames, zoom, rotation, paging, saving, sharing and closing. record()
 * registers an event with a local cloud and gives the model its encoded address; open() hands the
 * models to a new browser and waits until it covers the window; restingFrame() then waits for a
 * page to load and settle before its geometry is read. The cloud, the clipboard, the device
 * orientation and the share sheet are shared by the whole process, so a test that changes one has
 * to allow for the next.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <set>

#include "cloud_events.h"
#include "local_world.h"
#include "media_library/event_list_collection_view_cell1.h"
#include "media_library/image_zoom_scroll_view.h"
#include "media_library/qv_global_status.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "platform/paths.h"
#include "platform/photos_manager.h"
#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace media_library {
namespace {

using platform::PhotosManager;
using platform::testing::waitUntil;

// Built at the first call and kept for the life of the process, so one cloud serves all the tests
// here. Events and route delays set by one test are still there in the next. The first star
// follows the static pointer, the second is the local world's own operator.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// How a record's snapshot reaches the page.
enum class Kind { Served, Failing, ZeroSize, Corrupt, FileUrl, DataUrl, NoImg, Lock };

// The screen the browser opens from: a thumbnail at a known place, and the answer to where an
// event's thumbnail now is.
class Opener : public ui::ViewController, public QvPhotoBrowseViewControllerDelegate {
 public:
  // Answers with the same thumbnail for any path and reports the vertical shift through `offset`.
  // The paths are kept so that a test can see which event the browser asked about.
  QWidget* getCurrentImageViewFrameWithIndexPath(const ui::IndexPath& path,
                                                 double* offset) override {
    asked.push_back(path);
    *offset = yOffset;
    return thumbnail;
  }
  ui::ImageView* thumbnail = nullptr;
  double yOffset = 0;
  std::vector<ui::IndexPath> asked;

 protected:
  void viewDidLoad() override {
    thumbnail = new ui::ImageView(this);
    thumbnail->setGeometry(20, 100, 120, 90);
  }
};

// Takes the place of the system's share sheet: it notes the file path and reports success before
// share() returns, so no outside program starts and the result is known at once.
class ShareFake : public platform::ShareSheet {
 public:
  void share(const QString& filePath, const QString& activity, Completion completion) override {
    shared << filePath;
    completion(true, activity);
  }
  QStringList shared;
};

// Each test gets its own opener, window and browser. The browser stays owned here after it closes,
// which lets tests read its paged view once the opener is current again.
class SnapshotBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before the first world() call, so that the world is built with the temporary home
    // already in place.
    platform::testing::useTemporaryHome();
    world();
  }
  void SetUp() override {
    opener_ = std::make_shared<Opener>();
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(opener_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    // The browser is let go before the window it was shown in.
    browser_.reset();
    window_.reset();
  }

  // A record whose snapshot comes as `kind` says.
  events::DeviceEventModelPtr record(Kind kind, int n) {
    auto model = std::make_shared<events::DeviceEventModel>();
    // Lays the records out three to a section: number 4 becomes section 1, item 1. The opener is
    // asked for a thumbnail by this path.
    model->indexPath = ui::IndexPath{n / 3, n % 3};
    model->type =
        kind == Kind::Lock ? devices::DeviceEventType::DoorLock : devices::DeviceEventType::Motion;
    devsim::CloudEvent event;
    event.uid = "PLDOORBELL0000000001";
    event.snapshot = true;
    // Kinds the cloud knows nothing of, such as Lock or FileUrl, are served as a good picture. A
    // placeholder on their pages therefore comes from the browser's own choice and not from a
    // failed download.
    event.serve = kind == Kind::Failing    ? devsim::SnapshotServe::Failing
                  : kind == Kind::ZeroSize ? devsim::SnapshotServe::ZeroSize
                  : kind == Kind::Corrupt  ? devsim::SnapshotServe::Corrupt
                                           : devsim::SnapshotServe::Picture;
    // The event is taken back from add() because the id in it is needed for the snapshot's path
    // below.
    event = world().cloudEvents().add(event);
    QUrl served(QString::fromStdString(world().cloudBaseUrl()));
    served.setPath(QString::fromStdString("/snapshots/" + event.uid + "_" + event.id + ".jpg"));
    QString url = served.toString();
    if (kind == Kind::FileUrl) {
      // A picture that is there to be read, were file: addresses loaded.
      const QString path = QDir(platform::Paths::documents()).filePath("private.png");
      QImage(64, 48, QImage::Format_RGB32).save(path);
      url = QUrl::fromLocalFile(path).toString();
    } else if (kind == Kind::DataUrl) {
      url =
          "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8Dw"
          "HwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    }
    // The model carries the address as Base64 of its UTF-8 bytes. NoImg alone leaves the field
    // unset; a Lock record does get a working address.
    if (kind != Kind::NoImg) model->img = url.toUtf8().toBase64();
    return model;
  }

  std::vector<events::DeviceEventModelPtr> records(int count, Kind kind = Kind::Served) {
    std::vector<events::DeviceEventModelPtr> out;
    for (int i = 0; i < count; ++i) out.push_back(record(kind, i));
    return out;
  }

  // The browser over the opener at `start`, once its paged view has faded in.
  void open(std::vector<events::DeviceEventModelPtr> models, int64_t start) {
    browser_ = std::make_shared<QvPhotoBrowseViewController>();
    browser_->setDataSource(std::move(models));
    browser_->setStartIndex(start);
    browser_->setStartImageView(opener_->thumbnail);
    browser_->setDelegate(std::static_pointer_cast<QvPhotoBrowseViewControllerDelegate>(opener_));
    browser_->showPhotoBrowseViewController();
    // The hidden status bar is the sign that the opening is through. Checks made earlier could
    // meet a browser still fading in.
    ASSERT_TRUE(waitUntil([&] { return window_->isStatusBarHidden(); }));
  }

  // A finger drawn from `from` to `to` in steps of 10 points. The scroller measures its speed
  // in real time and moves the strip on its own timer, so time passes between the moves.
  static void drag(QWidget* surface, QPoint from, QPoint to) {
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    // From (340, 500) to (60, 500) is 280 points, so 28 moves. A drag shorter than 10 points still
    // gets one move, which also keeps the division below from dividing by zero.
    const int steps = std::max(1, (to - from).manhattanLength() / 10);
    for (int i = 1; i <= steps; ++i) {
      platform::testing::fingerPause(20);
      // Multiplying before dividing makes the last move, where i equals steps, land exactly on
      // `to`.
      QTest::mouseMove(surface, from + (to - from) * i / steps, 20);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to, 20);
  }

  ShowEventImageView& paged() { return *browser_->eventImageView(); }
  // Gives null when the strip holds no cell for the item, so tests check it before they use a page
  // that may not have been made.
  EventListCollectionViewCell1* page(qint64 item) { return paged().cellAt(item); }
  QString counter() { return paged().countLabel()->text(); }
  // The page's picture where it came to rest.
  QRect restingFrame(qint64 item) {
    // The page must exist already. Loading has to end first, since the picture's growth starts
    // from its arrival; the running animation is then brought to its end, so the geometry read is
    // the final one.
    auto* view = page(item)->imageZoomView()->imageView();
    EXPECT_TRUE(waitUntil([&] { return !page(item)->isLoading(); }));
    ui::finishAnimations(view);
    return view->geometry();
  }

  std::shared_ptr<Opener> opener_ = nullptr;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<QvPhotoBrowseViewController> browser_;
};

TEST_F(SnapshotBrowser, OpensAtTheTappedEventAndCountsPages) {
  open(records(10), 4);
  EXPECT_EQ(counter(), "5/10");
  // A page takes 395 points of the strip: 375 for the screen's width and 20 for the gap. Page 4
  // thus starts at 1580.
  EXPECT_EQ(paged().imageCollectionView()->contentOffset(), QPoint(4 * 395, 0));
  ASSERT_NE(page(4), nullptr);
  EXPECT_EQ(page(4)->index(), 4);
  EXPECT_TRUE(paged().isShowing());
  // A swipe keeps the old position until the next page is in place; back, it drops at once.
  struct Step {
    int offset;
    const char* shown;
  } steps[] = {{4 * 395 + 200, "5/10"},
               {5 * 395 - 1, "5/10"},
               {5 * 395, "6/10"},
               {5 * 395 - 1, "5/10"},
               {0, "1/10"}};
  // The steps build on each other. Offset 1974 is reached once from below and once from 1975, and
  // shows page 5 both times, because only a full 5 * 395 counts as the sixth.
  for (const auto& step : steps) {
    paged().imageCollectionView()->setContentOffset(QPoint(step.offset, 0));
    EXPECT_EQ(counter(), step.shown) << step.offset;
  }
}

TEST_F(SnapshotBrowser, OpensAtTheLastOfTwelve) {
  // Index 11 is the highest valid start for twelve records; one more would open nothing.
  open(records(12), 11);
  EXPECT_EQ(counter(), "12/12");
  EXPECT_NE(page(11), nullptr);
}

TEST_F(SnapshotBrowser, AnEmptyListOrAStartOutsideItOpensNothing) {
  // Covers no records at all, a start equal to the count and a negative start. The browser is set
  // up by hand because open() waits for a status bar that stays visible here.
  for (const auto& [count, start] : {std::pair{0, 0}, {3, 3}, {3, -1}}) {
    browser_ = std::make_shared<QvPhotoBrowseViewController>();
    browser_->setDataSource(records(count));
    browser_->setStartIndex(start);
    browser_->setStartImageView(opener_->thumbnail);
    browser_->showPhotoBrowseViewController();
    EXPECT_EQ(ui::currentViewController(), opener_.get()) << count << " " << start;
  }
}

// 320 × 240 fitted to 375 × 667; the 160 × 128 placeholder keeps its size, centred.
const QRect kFitted(0, 193, 375, 281);
// Centring leaves (375 - 160) / 2 = 107.5 at the side and (667 - 128) / 2 = 269.5 above; the
// whole-point frame has 107 and 269.
const QRect kPlaceholder(107, 269, 160, 128);

TEST_F(SnapshotBrowser, EachKindOfSnapshotGetsItsPage) {
  struct Case {
    Kind kind;
    bool picture;
    QRect frame;
  } cases[] = {
      {Kind::Served, true, kFitted},         {Kind::Failing, false, kPlaceholder},
      {Kind::ZeroSize, false, kPlaceholder}, {Kind::Corrupt, false, kPlaceholder},
      {Kind::FileUrl, false, kPlaceholder},  {Kind::DataUrl, false, kPlaceholder},
      {Kind::NoImg, false, kPlaceholder},    {Kind::Lock, false, kPlaceholder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // The case's record sits at index 1 behind a good one, and the browser starts on it, so a
    // picture from the neighbouring page would show up as a wrong result.
    open({record(Kind::Served, 0), record(c.kind, 1)}, 1);
    // A served picture is scaled by 375 / 320, which makes its 240 points of height 281.25 and
    // leaves 192.875 above it; rounded, that is the 193 and 281 of kFitted.
    EXPECT_EQ(restingFrame(1), c.frame);
    EXPECT_EQ(page(1)->getImage().isNull(), !c.picture);
    EXPECT_EQ(page(1)->isZoomable(), c.picture);
    browser_->hidePhotoBrowseViewController();
    // The next case presents a new browser from the opener, so the opener has to be current again
    // first.
    ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == opener_.get(); }));
  }
}

TEST_F(SnapshotBrowser, ASlowPageShowsThePlaceholderAndTurnsUntilItsPictureGrows) {
  // Set before the opening so that the page is still waiting for its picture when open() returns.
  // It is cleared straight afterwards because the cloud is shared and later requests would be held
  // up too.
  world().cloud().setDelay("GET", devsim::CloudEvents::kSnapshotRoute, 800);
  const auto models = records(2);
  open(models, 0);
  world().cloud().setDelay("GET", devsim::CloudEvents::kSnapshotRoute, 0);
  ASSERT_NE(page(0), nullptr);
  EXPECT_TRUE(page(0)->isLoading());
  EXPECT_TRUE(page(0)->getImage().isNull()) << "the placeholder is not the page's picture";
  EXPECT_EQ(restingFrame(0), kFitted);
  EXPECT_FALSE(page(0)->getImage().isNull());
  // On disk now: the next opening shows it at once, with no download.
  browser_->hidePhotoBrowseViewController();
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == opener_.get(); }));
  // The same models mean the same addresses, which is what lets the stored picture be found.
  open(models, 0);
  EXPECT_FALSE(page(0)->isLoading());
  EXPECT_FALSE(page(0)->getImage().isNull());
  EXPECT_EQ(restingFrame(0), kFitted);
}

TEST_F(SnapshotBrowser, APageWithoutASnapshotDropsWhatTheReusedCellShowed) {
  auto models = records(3);
  models.push_back(record(Kind::Lock, 3));
  open(models, 0);
  // Both cells made so far zoomed in, so the door-lock page gets a zoomed one.
  for (int item : {0, 1}) {
    ASSERT_EQ(restingFrame(item), kFitted);
    page(item)->handleDoubleTap(QPointF(187, 333));
    ASSERT_TRUE(waitUntil([&] { return page(item)->imageZoomView()->zoomScale() == 3.0; }));
  }
  // The cells are noted before the jump, since afterwards page(0) and page(1) may no longer lead
  // to them.
  const std::set<EventListCollectionViewCell1*> zoomed{page(0), page(1)};
  paged().imageCollectionView()->setContentOffset(QPoint(3 * 395, 0));
  auto* first = page(3);
  // Proves that the door-lock page really got a used cell. With a fresh one the checks below would
  // pass without testing the reset.
  ASSERT_TRUE(zoomed.contains(first));
  EXPECT_EQ(first->imageZoomView()->zoomScale(), 1.0);
  EXPECT_EQ(restingFrame(3), kPlaceholder);
  EXPECT_TRUE(first->getImage().isNull());
  EXPECT_FALSE(first->isZoomable());
  EXPECT_FALSE(first->indicatoerView()->isVisible());
  // A double tap on the placeholder does nothing.
  first->handleDoubleTap(QPointF(187, 333));
  EXPECT_EQ(first->imageZoomView()->zoomScale(), 1.0);
}

TEST_F(SnapshotBrowser, ADoubleTapZoomsToThreeAndBack) {
  open(records(1), 0);
  ASSERT_EQ(restingFrame(0), kFitted);
  // The tap point is off the page's centre, so zooming in moves the picture as well as enlarging
  // it. The second tap has to undo both, down to the exact resting frame.
  auto* zoom = page(0)->imageZoomView();
  page(0)->handleDoubleTap(QPointF(100, 300));
  ASSERT_TRUE(waitUntil([&] { return zoom->zoomScale() == 3.0; }));
  page(0)->handleDoubleTap(QPointF(100, 300));
  ASSERT_TRUE(waitUntil([&] { return zoom->zoomScale() == 1.0; }));
  EXPECT_EQ(zoom->imageView()->geometry(), kFitted);
}

TEST_F(SnapshotBrowser, TurnsItsContentForLandscapeAndKeepsThePage) {
  open(records(10), 4);
  auto* layer = paged().contentLayer();
  // Orientations 2 and 5 leave the current turn as it was, so after 3 the content stays at 90
  // degrees. An item is the page's width plus 20: 667 + 20 = 687 turned, 375 + 20 = 395 upright.
  struct Step {
    int orientation;
    int turned, rotation;
    double itemWidth;
  } steps[] = {
      {3, 3, 90, 687}, {2, 3, 90, 687},  {5, 3, 90, 687},
      {3, 3, 90, 687}, {4, 4, -90, 687}, {1, 1, 0, 395},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.orientation);
    paged().updateViewWithDeviceOrientation(step.orientation);
    EXPECT_EQ(paged().curDevOrientation(), step.turned);
    EXPECT_EQ(paged().itemWidth(), step.itemWidth);
    // The orientation and item width are right at once, but the layer turns by animation, so its
    // angle is waited for.
    ASSERT_TRUE(waitUntil([&] { return layer->rotation() == step.rotation; }));
    EXPECT_EQ(paged().selectedIndex(), 4);
    // The offset must be worked out anew for the new width: page 4 starts at 2748 when turned and
    // at 1580 upright. Keeping the old offset would show another page.
    EXPECT_EQ(paged().imageCollectionView()->contentOffset().x(), int(4 * step.itemWidth));
    EXPECT_EQ(counter(), "5/10");
    ASSERT_NE(page(4), nullptr);
    EXPECT_EQ(page(4)->pageSize(), QSizeF(step.itemWidth - 20, step.itemWidth == 395 ? 667 : 375));
  }
  // The device itself turning reaches the browser while it shows.
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeRight);
  EXPECT_EQ(paged().curDevOrientation(), 3);
  // Turning back also leaves the process-wide orientation upright for the tests that follow.
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  EXPECT_EQ(paged().curDevOrientation(), 1);
}

TEST_F(SnapshotBrowser, ClosingInLandscapeEndsInPortrait) {
  open(records(3), 1);
  paged().updateViewWithDeviceOrientation(3);
  // A single tap is what closes the browser. The tap comes while the turn may still be under way,
  // and the upright state must be reached all the same.
  page(1)->handleSingleTap();
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == opener_.get(); }));
  EXPECT_EQ(paged().curDevOrientation(), 1);
  EXPECT_EQ(paged().itemWidth(), 395);
  ASSERT_TRUE(waitUntil([&] { return paged().contentLayer()->rotation() == 0; }));
  EXPECT_FALSE(paged().isShowing());
  EXPECT_FALSE(window_->isStatusBarHidden());
}

TEST_F(SnapshotBrowser, ATapFliesThePictureToWhereTheOpenerSaysItsThumbnailIs) {
  const auto models = records(3);
  struct Case {
    // The expected top is the thumbnail's 100 plus the reported offset plus 20: 120, -280 and 520.
    // A thumbnail scrolled out of view above is still a valid target.
    double offset;
    int y;
  } cases[] = {{0, 100 + 20}, {-400, 100 - 400 + 20}, {400, 100 + 400 + 20}};
  for (const auto& c : cases) {
    opener_->yOffset = c.offset;
    open(models, 2);
    ASSERT_EQ(restingFrame(2), kFitted);
    // Taken before the tap, so that the flight can be finished and measured on this same view
    // while the browser closes.
    auto* picture = page(2)->imageZoomView()->imageView();
    page(2)->handleSingleTap();
    EXPECT_FALSE(window_->isStatusBarHidden()) << "shown again as the closing starts";
    ASSERT_FALSE(opener_->asked.empty());
    EXPECT_EQ(opener_->asked.back(), *models[2]->indexPath);
    ui::finishAnimations(picture);
    EXPECT_EQ(picture->geometry(), QRect(20, c.y, 120, 90)) << c.offset;
    ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == opener_.get(); }));
  }
}

TEST_F(SnapshotBrowser, ADragAlongTheStripPagesByOne) {
  open(records(10), 4);
  ASSERT_EQ(restingFrame(4), kFitted);
  // The pages are shown inside a graphics view, which is what lets them be turned; its viewport is
  // where a real pointer would land.
  auto* surface = paged().findChild<QGraphicsView*>()->viewport();
  QSignalSpy moved(&paged(), &ShowEventImageView::pageChanged);
  // Past half a page: a finger that rests before it lifts ends on the page nearest, a flick
  // heads on, and either way the strip goes on by one page only.
  drag(surface, QPoint(340, 500), QPoint(60, 500));
  auto* scroller = QScroller::scroller(paged().imageCollectionView()->viewport());
  // The strip keeps gliding after the release, so its offset means nothing until the scroller is
  // at rest.
  ASSERT_TRUE(waitUntil([&] { return scroller->state() == QScroller::Inactive; }));
  EXPECT_EQ(paged().imageCollectionView()->contentOffset(), QPoint(5 * 395, 0));
  EXPECT_EQ(counter(), "6/10");
  // Turned a quarter clockwise, the page's width runs down the screen: a drag up pages on.
  paged().updateViewWithDeviceOrientation(3);
  ASSERT_TRUE(waitUntil([&] { return paged().contentLayer()->rotation() == 90; }));
  // The strip is laid out again for the turned pages after the turn; a drag before that is undone.
  ASSERT_TRUE(waitUntil(
      [&] { return paged().imageCollectionView()->contentOffset() == QPoint(5 * 687, 0); }));
  ASSERT_TRUE(platform::testing::drainMainQueue());
  // 440 points is more than half of the 687-point page, as the first drag's 280 was of 395.
  drag(surface, QPoint(187, 620), QPoint(187, 180));
  ASSERT_TRUE(waitUntil([&] { return scroller->state() == QScroller::Inactive; }));
  EXPECT_EQ(paged().imageCollectionView()->contentOffset(), QPoint(6 * 687, 0));
  EXPECT_EQ(counter(), "7/10");
}

TEST_F(SnapshotBrowser, AMenuComesAfterAPressOfASecond) {
  open(records(2), 0);
  auto* surface = paged().findChild<QGraphicsView*>()->viewport();
  // Started before the press, so it has run at least as long as the press when the menu comes.
  QElapsedTimer held;
  held.start();
  // The point lies below the picture, which ends at 474, so the menu belongs to the whole page.
  // The button stays down until the menu is seen.
  QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(187, 600));
  ASSERT_TRUE(waitUntil([&] { return paged().selectMaskView()->isMenuShown(); }));
  EXPECT_GE(held.elapsed(), 1000) << "the menu came before the press had lasted a second";
  QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(187, 600));
}

TEST_F(SnapshotBrowser, SavesAndSharesOnlyThePagesOwnPicture) {
  // Access is granted up front, so the save case reaches the album.
  platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey,
                                                PhotosManager::Authorized);
  auto sheet = std::make_shared<ShareFake>();
  platform::ShareSheet::setShared(sheet);
  const auto tip = [&] { return paged().tipsAlertView()->tipsLabel()->text(); };
  // Counts the album's files. Cases compare the count before and after, since files saved earlier
  // stay there.
  const auto saved = [] { return QDir(PhotosManager::albumPath()).entryList(QDir::Files).size(); };
  // The share chooser lists the system's targets, then Cancel; `choice` is the button tapped
  // (none: no chooser comes).
  const QStringList targets = sheet->activities();
  // Cancel follows the targets, so its button index equals their number.
  const int cancel = int(targets.size());
  // Item 1 saves and item 0 shares. Without a picture, or when saving, no chooser comes. Copying
  // puts the picture on the clipboard and never reaches the share sheet, hence 0 shares there.
  struct Case {
    Kind kind;
    qint64 item;
    std::optional<int> choice;
    const char* tip;
    qsizetype saves, shares;
    bool onClipboard;
    bool unwritable;  // the picture's file for sharing cannot be written
  } cases[] = {
      {Kind::Failing, 1, std::nullopt, "HistoryViewLanguage43", 0, 0, false, false},
      {Kind::Failing, 0, std::nullopt, "HistoryViewLanguage45", 0, 0, false, false},
      {Kind::Served, 1, std::nullopt, "HistoryViewLanguage42", 1, 0, false, false},
      {Kind::Served, 0, int(targets.indexOf(platform::ShareSheet::kOpenFolder)),
       "HistoryViewLanguage44", 0, 1, false, false},
      {Kind::Served, 0, int(targets.indexOf(platform::ShareSheet::kOpenFolder)),
       "HistoryViewLanguage45", 0, 0, false, true},
      {Kind::Served, 0, int(targets.indexOf(platform::ShareSheet::kCopyPath)),
       "HistoryViewLanguage44", 0, 0, true, false},
      {Kind::Served, 0, cancel, "HistoryViewLanguage45", 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tip << " choice " << c.choice.value_or(-1));
    open({record(c.kind, 0)}, 0);
    // Called for its wait alone: choosing an item before the download ends would find no picture.
    restingFrame(0);
    const auto before = saved();
    const auto sharedBefore = sheet->shared.size();
    // An image left by an earlier case would otherwise pass for this one's.
    QGuiApplication::clipboard()->clear();
    // A file where the folder for shared pictures should be.
    const QString sharedFolder = QDir(platform::Paths::caches()).filePath("Shared");
    if (c.unwritable) {
      // An existing folder has to go first, or the plain file of the same name could not be
      // created. With that file in the way, the choice that shares in the case before ends in the
      // failure tip.
      ASSERT_TRUE(QDir(sharedFolder).removeRecursively());
      QFile blocker(sharedFolder);
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    paged().didSelectedMenuItem(c.item);
    if (c.choice) {
      // Filled in by the waiting lambda; the cast gives null while nothing, or some other
      // controller, is presented.
      ui::AlertController* chooser = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        chooser = dynamic_cast<ui::AlertController*>(browser_->presentedViewController());
        // Tapped once it is in place, as a finger does.
        return chooser && chooser->appearance() == ui::ViewController::Appearance::Appeared;
      }));
      ASSERT_EQ(chooser->actions().size(), size_t(targets.size() + 1));
      for (int i = 0; i < targets.size(); ++i)
        EXPECT_EQ(chooser->actions()[size_t(i)].title, ui::shareActivityTitle(targets[i]));
      EXPECT_EQ(chooser->actions().back().title, platform::Strings::get("ActionTitleCancel"));
      QTest::mouseClick(chooser->buttonAt(*c.choice), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return tip() == platform::Strings::get(c.tip); }));
    const QImage copied = QGuiApplication::clipboard()->image();
    if (c.onClipboard)
      EXPECT_EQ(copied.size(), QSize(320, 240)) << "the picture itself, not the placeholder";
    else
      EXPECT_TRUE(copied.isNull());
    // Pending album work has to end before the files are counted, also where none is expected to
    // be added.
    PhotosManager::shareManager().drain();
    EXPECT_EQ(saved() - before, c.saves);
    ASSERT_EQ(sheet->shared.size() - sharedBefore, c.shares);
    if (c.shares) {
      QImage file(sheet->shared.last());
      EXPECT_EQ(file.size(), QSize(320, 240)) << "the picture itself, not the placeholder";
    }
    if (c.unwritable) {
      // Clears the way for the folder to be made again in the next case.
      ASSERT_TRUE(QFile::remove(sharedFolder));
    }
    paged().tipsAlertView()->hide();
    ASSERT_TRUE(waitUntil([&] { return !paged().tipsAlertView()->isShow(); }));
    browser_->hidePhotoBrowseViewController();
    ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == opener_.get(); }));
  }
  // The sheet is process-wide, so the fake is taken out before other tests run.
  platform::ShareSheet::setShared(nullptr);
}

}  // namespace
}  // namespace media_library

#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QTest>

#include "cloud_events.h"
#include "local_world.h"
#include "media_library/event_list_collection_view_cell1.h"
#include "media_library/image_zoom_scroll_view.h"
#include "media_library/photos_manager.h"
#include "media_library/qv_global_status.h"
#include "media_library/qv_photo_browse_view_controller.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace media_library {
namespace {

using platform::testing::waitUntil;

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

class ShareFake : public platform::ShareSheet {
 public:
  void share(const QString& filePath, const QString& activity, Completion completion) override {
    shared << filePath;
    completion(true, activity);
  }
  QStringList shared;
};

class SnapshotBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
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
    browser_.reset();
    window_.reset();
  }

  // A record whose snapshot comes as `kind` says.
  events::DeviceEventModelPtr record(Kind kind, int n) {
    auto model = std::make_shared<events::DeviceEventModel>();
    model->indexPath = ui::IndexPath{n / 3, n % 3};
    model->type = kind == Kind::Lock ? 5 : 1;
    devsim::CloudEvent event;
    event.uid = "PLDOORBELL0000000001";
    event.snapshot = true;
    event.serve = kind == Kind::Failing    ? devsim::SnapshotServe::Failing
                  : kind == Kind::ZeroSize ? devsim::SnapshotServe::ZeroSize
                  : kind == Kind::Corrupt  ? devsim::SnapshotServe::Corrupt
                                           : devsim::SnapshotServe::Picture;
    event = world().cloudEvents().add(event);
    QString url = QString::fromStdString(world().cloudBaseUrl() + "/snapshots/" + event.uid + "_" +
                                         event.id + ".jpg");
    if (kind == Kind::FileUrl) {
      // A picture that is there to be read, were file: addresses loaded.
      const QString path = QDir(platform::Paths::documents()).filePath("private.png");
      QImage(64, 48, QImage::Format_RGB32).save(path);
      url = QUrl::fromLocalFile(path).toString();
    } else if (kind == Kind::DataUrl) {
      url = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8Dw"
            "HwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    }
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
    ASSERT_TRUE(waitUntil([&] { return window_->isStatusBarHidden(); }));
  }

  ShowEventImageView& paged() { return *browser_->eventImageView(); }
  EventListCollectionViewCell1* page(qint64 item) { return paged().cellAt(item); }
  QString counter() { return paged().countLabel()->text(); }
  // The page's picture where it came to rest.
  QRect restingFrame(qint64 item) {
    auto* view = page(item)->imageZoomView()->imageView();
    EXPECT_TRUE(waitUntil([&] {
      ui::finishAnimations(view);
      return !page(item)->indicatoerView()->isVisible();
    }));
    return view->geometry();
  }

  std::shared_ptr<Opener> opener_ = nullptr;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<QvPhotoBrowseViewController> browser_;
};

TEST_F(SnapshotBrowser, OpensAtTheTappedEventAndCountsPages) {
  open(records(10), 4);
  EXPECT_EQ(counter(), "5/10");
  EXPECT_EQ(paged().imageCollectionView()->contentOffset(), QPoint(4 * 395, 0));
  ASSERT_NE(page(4), nullptr);
  EXPECT_EQ(page(4)->index(), 4);
  EXPECT_TRUE(paged().isShowing());
  // A swipe keeps the old position until the next page is in place; back, it drops at once.
  struct Step {
    int offset;
    const char* shown;
  } steps[] = {{4 * 395 + 200, "5/10"}, {5 * 395 - 1, "5/10"}, {5 * 395, "6/10"},
               {5 * 395 - 1, "5/10"}, {0, "1/10"}};
  for (const auto& step : steps) {
    paged().imageCollectionView()->setContentOffset(QPoint(step.offset, 0));
    EXPECT_EQ(counter(), step.shown) << step.offset;
  }
}

TEST_F(SnapshotBrowser, OpensAtTheLastOfTwelve) {
  open(records(12), 11);
  EXPECT_EQ(counter(), "12/12");
  EXPECT_NE(page(11), nullptr);
}

TEST_F(SnapshotBrowser, AnEmptyListOrAStartOutsideItOpensNothing) {
  for (const auto& [count, start] : {std::pair{0, 0}, {3, 3}, {3, -1}}) {
    browser_ = std::make_shared<QvPhotoBrowseViewController>();
    browser_->setDataSource(records(count));
    browser_->setStartIndex(start);
    browser_->setStartImageView(opener_->thumbnail);
    browser_->showPhotoBrowseViewController();
    EXPECT_EQ(ui::currentViewController(), opener_.get()) << count << " " << start;
  }
}

}  // namespace
}  // namespace media_library

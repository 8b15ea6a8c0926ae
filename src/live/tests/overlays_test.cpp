/*
 * Checks what appears over the screens, the banner and the incoming call, and then the sounds and
 * the photo album. The banner tests replace its clock with a manual timeline, so slides and delays
 * advance by exact milliseconds, while taps, rings and downloads are waited for in real time.
 * Banner and call view are each reached through one shared instance, so their fixtures hide them
 * before a test starts. Work on the call view is queued to the main queue, which is drained before
 * the view is checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "live/call_view.h"
#include "live/overlay_timeline.h"
#include "live/qv_alert_view.h"
#include "local_world.h"
#include "platform/photos_manager.h"
#include "platform/sound_player.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace live {
namespace {

namespace mouse = platform::testing::window_mouse;

using platform::testing::drainMainQueue;
using platform::testing::fingerPause;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// Time for the banner that moves only when the test says so.
class ManualTimeline : public OverlayTimeline {
 public:
  // Only books the animation: the first step comes from a later advance().
  Cancel animate(int ms, std::function<void(qreal)> step, std::function<void()> done) override {
    auto item = std::make_shared<Item>(Item{now_, now_ + ms, std::move(step), std::move(done)});
    items_.push_back(item);
    // The canceller shares the item and just marks it, so a call after the item has run changes
    // nothing. advance() removes marked items before it picks the next one.
    return [item] { item->cancelled = true; };
  }
  Cancel after(int ms, std::function<void()> work) override {
    // The empty step is what tells a delay from an animation, both in advance() and in
    // pendingDelays().
    auto item = std::make_shared<Item>(Item{now_, now_ + ms, {}, std::move(work)});
    items_.push_back(item);
    return [item] { item->cancelled = true; };
  }
  // Moves time on by `ms`, running what falls due in order, and the main queue between.
  void advance(int ms) {
    const int64_t target = now_ + ms;
    for (;;) {
      // Queued work may book or cancel items, so it runs before each choice of the next one.
      ASSERT_TRUE(drainMainQueue());
      std::erase_if(items_, [](const auto& i) { return i->cancelled; });
      auto next = std::min_element(items_.begin(), items_.end(),
                                   [](const auto& a, const auto& b) { return a->end < b->end; });
      // An item due exactly at the target still runs. Of two with the same end, min_element takes
      // the one booked first.
      if (next == items_.end() || (*next)->end > target) break;
      auto item = *next;
      // Taken out and the clock set before its callbacks run, as these may book items and so
      // change the list. What they book counts from this item's end: a 3000 ms delay booked by a
      // slide ending at 300 is due at 3300, even within one advance(5000).
      items_.erase(next);
      now_ = item->end;
      if (item->step) item->step(1.0);
      item->done();
    }
    now_ = target;
    // What is left ends after the target, so the divisor is above 0 and the share below 1: 150 ms
    // into a 300 ms slide gives 0.5. A step must not book items here, as the loop walks the list
    // itself.
    for (const auto& i : items_) {
      if (i->step) i->step(static_cast<qreal>(now_ - i->start) / (i->end - i->start));
    }
  }
  int pendingDelays() const {
    // Cancelled delays stay listed until the next advance(), so they are left out here.
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const auto& i) { return !i->step && !i->cancelled; }));
  }

 private:
  struct Item {
    // Start and end are points on the manual clock in ms, not durations.
    int64_t start;
    int64_t end;
    std::function<void(qreal)> step;
    std::function<void()> done;
    bool cancelled = false;
  };
  int64_t now_ = 0;
  std::vector<std::shared_ptr<Item>> items_;
};

// A screen with one big button under the banner's strip and below it.
class ButtonScreen : public ui::ViewController {
 public:
  int taps = 0;

 protected:
  void viewDidLoad() override {
    auto* button = new ui::Button(this);
    // Reaches from the top edge to 400, so it lies under the 64 px strip too. A touch the banner
    // lets through shows up in `taps`.
    button->setGeometry(0, 0, 375, 400);
    connect(button, &ui::Button::clicked, this, [this] { ++taps; });
  }
};

class Banner : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    QvAlertView::setTimeline(timeline);
    // Puts away at once whatever the test before left on the shared banner.
    QvAlertView::hidden(false);
  }
  // The banner outlives the fixture and must not keep a clock that nobody advances any more.
  void TearDown() override { QvAlertView::setTimeline(nullptr); }
  QvAlertView* banner() { return QvAlertView::instance(); }
  bool shown() { return !banner()->isHidden(); }

  std::shared_ptr<ButtonScreen> screen = std::make_shared<ButtonScreen>();
  ui::Window window;
  std::shared_ptr<ManualTimeline> timeline = std::make_shared<ManualTimeline>();
};

TEST_F(Banner, SlidesInForAThirdOfASecondStaysThreeSecondsAndSlidesOutInAQuarter) {
  QvAlertView::show("Front door", "Someone pressed the doorbell", {});
  EXPECT_EQ(banner()->geometry().size(), QSize(375, 64));
  EXPECT_EQ(banner()->titleLabel()->text(), "Front door");
  EXPECT_EQ(banner()->detailLabel()->text(), "Someone pressed the doorbell");
  // Shown from the start, though its shift still holds it above the edge.
  EXPECT_TRUE(shown());
  EXPECT_EQ(banner()->transformY(), -64) << "just above the top edge";
  timeline->advance(150);
  EXPECT_NEAR(banner()->transformY(), -32, 0.5);
  timeline->advance(150);
  EXPECT_EQ(banner()->transformY(), 0);
  EXPECT_EQ(banner()->y(), 0);
  // The end of the slide-in books the delayed hide, so none is pending before that.
  EXPECT_EQ(timeline->pendingDelays(), 1);
  timeline->advance(2999);
  EXPECT_TRUE(shown());
  EXPECT_EQ(banner()->transformY(), 0);
  // Reaches 3300 ms, where the slide-out starts. 125 of its 250 ms later the shift is half of -64.
  timeline->advance(1);
  timeline->advance(125);
  EXPECT_NEAR(banner()->transformY(), -32, 0.5);
  EXPECT_TRUE(shown());
  timeline->advance(125);
  EXPECT_FALSE(shown());
  EXPECT_EQ(banner()->transformY(), 0) << "ready for the next show";
}

TEST_F(Banner, ASecondShowReplacesTextsAndActionAndLeavesOneDelayedHide) {
  int first = 0;
  int second = 0;
  QvAlertView::show("A", "a", [&] { ++first; });
  timeline->advance(300);
  timeline->advance(1000);
  QvAlertView::show("B", "b", [&] { ++second; });
  EXPECT_EQ(banner()->transformY(), -64) << "slides in again from above";
  timeline->advance(300);
  EXPECT_EQ(timeline->pendingDelays(), 1);
  EXPECT_EQ(banner()->titleLabel()->text(), "B");
  // The first show's hide was due at 3300 ms. The second slide-in ends at 1600, so its own hide is
  // due at 4600 and this stops at 4599: a hide left over from the first would have put the banner
  // away long before.
  timeline->advance(2999);
  EXPECT_TRUE(shown()) << "its 3 s start after its own slide-in";
  banner()->clickBlock()();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(Banner, ATapHidesAtOnceThenRunsTheActionAndTouchesBelowTheStripPassThrough) {
  int clicks = 0;
  QvAlertView::show("Front door", "Doorbell", [&] { ++clicks; });
  timeline->advance(300);
  mouse::click(&window, {200, 300});
  EXPECT_EQ(screen->taps, 1) << "below the strip the screen gets the touch";
  EXPECT_TRUE(shown());

  mouse::click(&window, {200, 30});
  // A tap is recognised in real time, after the wait for a second one, so the manual clock cannot
  // bring it on.
  ASSERT_TRUE(waitUntil([&] { return clicks == 1; }, 5000));
  // The timeline has not moved since the tap, so the banner went without a slide-out.
  EXPECT_FALSE(shown());
  EXPECT_EQ(banner()->transformY(), 0);
  EXPECT_EQ(screen->taps, 1) << "the strip took its touch";

  // Without an action a tap only hides.
  QvAlertView::show("Front door", "Doorbell", {});
  timeline->advance(300);
  mouse::click(&window, {200, 30});
  ASSERT_TRUE(waitUntil([&] { return !shown(); }, 5000));
  EXPECT_EQ(clicks, 1);
}

TEST_F(Banner, AnUpwardSwipeHidesAtOnceWithoutTheAction) {
  int clicks = 0;
  QvAlertView::show("Front door", "Doorbell", [&] { ++clicks; });
  timeline->advance(300);
  // Starts inside the 64 px strip and moves 50 px up in small steps, with pauses like a finger's.
  mouse::press(&window, {200, 55});
  for (int y : {45, 30, 15, 5}) {
    fingerPause(10);
    mouse::move(&window, {200, y}, 16);
  }
  // Checked before the release: the swipe acts while the finger is still down.
  EXPECT_FALSE(shown());
  mouse::release(&window, {200, 5}, 16);
  quietFor(900);  // 3x the 300 ms a tap waits for a second one: no action comes late
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(screen->taps, 0);
}

TEST_F(Banner, HidingAHiddenBannerChangesNothingAndAnUnanimatedHideLeavesNoShift) {
  QvAlertView::hidden(true);
  EXPECT_FALSE(shown());
  QvAlertView::show("A", "a", {});
  timeline->advance(100);
  // Cuts the slide-in off at a third of its way, where the shift is about -43. The hide must
  // cancel the slide and set the shift back to 0.
  QvAlertView::hidden(false);
  EXPECT_FALSE(shown());
  EXPECT_EQ(banner()->transformY(), 0);
  timeline->advance(5000);  // the dropped slide-in never completes into a delayed hide
  EXPECT_EQ(timeline->pendingDelays(), 0);
  EXPECT_FALSE(shown());
}

// Pictures from the simulated cloud, as a doorbell push names them.
class Call : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    CallView::hidden();
    ASSERT_TRUE(drainMainQueue());
  }
  void TearDown() override {
    // Runs before the window member is destroyed, so the ring is stopped and the view is off the
    // window by then.
    CallView::hidden();
    ASSERT_TRUE(drainMainQueue());
  }
  QString picture(const std::string& uid) {
    return QString::fromStdString("https://127.0.0.1:" + std::to_string(world_->cloud().port()) +
                                  "/images/" + uid + ".png");
  }
  // Counts requests by path, whatever their outcome. The path must be built as in picture(), or
  // the count stays 0.
  int downloads(const std::string& uid) {
    int n = 0;
    for (const auto& r : world_->cloud().requests()) n += r.path == "/images/" + uid + ".png";
    return n;
  }
  CallView* view() { return CallView::instance(); }

  devsim::LocalWorld world_;
  ui::Window window;
};

// Ten asks 250 ms apart; an ask while the last download is still out joins it, so a slow server
// sees fewer than ten.
TEST_F(Call, AMissingPictureIsAskedAtMostTenTimesAndLeavesThePlaceholder) {
  CallView::show(picture("PLNOPICTURE000000001"), "Front door", {}, {});
  // The quiet time must start at the first ask, not at the show, to cover the whole series.
  ASSERT_TRUE(waitUntil([&] { return downloads("PLNOPICTURE000000001") >= 1; }));
  quietFor(3000);  // the nine asks after the first span 2.25 s; none follows them
  EXPECT_LE(downloads("PLNOPICTURE000000001"), 10);
  EXPECT_EQ(view()->imageView()->image(), ui::Image::named("noti1"));
  EXPECT_TRUE(window.hasOverlay(view()));
}

TEST_F(Call, AServedPictureReplacesThePlaceholder) {
  CallView::show(picture("PLCAM000000000000001"), "Living room", {}, {});
  // The size tells the served picture from the placeholder that stands there first.
  ASSERT_TRUE(waitUntil([&] { return view()->imageView()->image().size() == QSizeF(320, 240); }));
  EXPECT_EQ(view()->titleLabel()->text(), "Living room");
}

TEST_F(Call, TheRingLoopsWhileShownAndStopsForGoodAtHide) {
  CallView::show(QString(), "Front door", {}, {});
  EXPECT_TRUE(CallView::isRinging()) << "from the call on, before the view is up";
  ASSERT_TRUE(drainMainQueue());
  platform::SoundPlayer* ring = view()->audioPlayer();
  ASSERT_NE(ring, nullptr);
  const int start = ring->plays();
  // Counts from the plays so far, so two more starts are needed and the first play cannot pass for
  // a loop.
  ASSERT_TRUE(waitUntil([&] { return ring->plays() >= start + 2; }));  // looped twice

  // A second show leaves one view and one ring.
  CallView::show(QString(), "Garden gate", {}, {});
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(window.overlays().count(view()), 1);
  EXPECT_EQ(view()->title(), "Garden gate");
  // The player was fetched before the second show, so this also proves that the same one rings on.
  EXPECT_TRUE(ring->isPlaying());

  CallView::hidden();
  // The ring's flag falls with the call itself, while the view leaves only once the queue has run.
  EXPECT_FALSE(CallView::isRinging());
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(view()->isOnScreen());
  EXPECT_FALSE(ring->isPlaying());
  const int stopped = ring->plays();
  quietFor(1800);  // 3x the 0.6 s ring: it does not start again
  EXPECT_EQ(ring->plays(), stopped);
  EXPECT_FALSE(ring->isPlaying());
}

TEST_F(Call, EachButtonRunsItsActionOnceThenHides) {
  for (bool answer : {false, true}) {
    QStringList ran;
    CallView::show(
        QString(), "Front door", [&] { ran << "decline"; }, [&] { ran << "answer"; });
    ASSERT_TRUE(drainMainQueue());
    ui::Button* button = answer ? view()->confirmButton() : view()->cancleButton();
    mouse::click(button, button->rect().center());
    // Read before the drain: the action has run by the time the click returns, and the hide
    // follows through the queue. Comparing the whole list also catches a second run or the other
    // button's action.
    EXPECT_EQ(ran, QStringList{answer ? "answer" : "decline"});
    ASSERT_TRUE(drainMainQueue());
    EXPECT_FALSE(view()->isOnScreen());
  }
  // With no action the tap only hides; a hide when hidden does nothing.
  CallView::show(QString(), "Front door", {}, {});
  ASSERT_TRUE(drainMainQueue());
  view()->clickConfirm();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(view()->isOnScreen());
  CallView::hidden();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(view()->isOnScreen());
}

TEST(Sounds, EachNamedSoundPlaysOnceThroughTheSoundServer) {
  for (const char* name : {"shoot.mp3", "di.mp3", "bi.mp3", "ring.caf"}) {
    auto player = platform::SoundPlayer::withName(name);
    ASSERT_NE(player, nullptr) << name;
    int finished = 0;
    // Set before play(), so that the end of a very short sound cannot be missed.
    player->setFinished([&](bool) { ++finished; });
    ASSERT_TRUE(player->prepareToPlay()) << name;
    ASSERT_TRUE(player->play()) << name;
    ASSERT_TRUE(waitUntil([&] { return finished == 1; })) << name;
    EXPECT_FALSE(player->isPlaying()) << name;
  }
  QString error;
  // An unknown name gives no player and a text that says why.
  EXPECT_EQ(platform::SoundPlayer::withName("nothing.mp3", &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

TEST(Photos, APictureGoesIntoTheAlbumAndAnUnwritableAlbumKeepsNothing) {
  using platform::PhotosManager;
  // Access is granted beforehand, so the save does not depend on an answer to a permission
  // question.
  platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey,
                                                PhotosManager::Authorized);
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  PhotosManager::shareManager().saveImage(image);
  // Waits for the write to finish; before that lastSavedPath() may not name this picture yet.
  PhotosManager::shareManager().drain();
  const QString saved = PhotosManager::shareManager().lastSavedPath();
  ASSERT_TRUE(saved.startsWith(PhotosManager::albumPath() + "/")) << saved.toStdString();
  EXPECT_EQ(QImage(saved).size(), QSize(64, 48));

  // The album's place taken by a file: the picture cannot go there.
  ui::Window window;
  // Gives an alert a screen to appear on. Without one the check for no tip below would prove
  // little.
  window.setRootViewController(std::make_shared<ui::ViewController>());
  window.makeKeyAndVisible();
  const QString album = PhotosManager::albumPath();
  // Removes the whole album with the picture just saved, so from here on `saved` is compared as a
  // path only.
  ASSERT_TRUE(QDir(album).removeRecursively());
  {
    // The block's end closes the file but leaves it on disk, where a folder of that name can no
    // longer be made.
    QFile blocker(album);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  PhotosManager::shareManager().saveImage(image);
  PhotosManager::shareManager().drain();
  // A failed save must leave the path of the last good one in place.
  EXPECT_EQ(PhotosManager::shareManager().lastSavedPath(), saved);
  // A failed write is the listener's to hear (the live view has none): no access tip.
  EXPECT_EQ(qobject_cast<ui::AlertController*>(window.visibleViewController()), nullptr);
  // Frees the name again, so that a later save can make the album folder.
  QFile::remove(album);
}

}  // namespace
}  // namespace live

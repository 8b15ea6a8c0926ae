/*
 * Tests the live screen's bottom bar and the play overlay laid over its picture, as widgets in a
 * key window. Two small structs build the window, its root screen and the view under test. The
 * cases then pass in device models or texts, click through the window or call the tap handler
 * directly, and read back visibility, geometry and callback counts.
 */
#include "live/live_bottom_view.h"

#include <gtest/gtest.h>

#include "live/live_play_btn_view.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace live {
namespace {

namespace mouse = platform::testing::window_mouse;

devices::DeviceModelPtr device(const char* type, bool shared, bool replay) {
  auto model = std::make_shared<devices::DeviceModel>();
  model->device = type;
  model->isShare = shared;
  model->isReplay_theater = replay;
  return model;
}

// A key window of the given size holding a screen with the bar.
struct BarOnScreen {
  explicit BarOnScreen(int screenHeight, int screenWidth = 320) {
    window.resize(screenWidth, screenHeight);
    window.makeKeyAndVisible();
    window.setRootViewController(screen);
    bar = new LiveBottomView(screen.get());
    bar->setGeometry(0, screenHeight - 50, 320, 50);
    // The callback holds this, so the struct has to stay where it was built.
    bar->setupUI([this] { ++taps; });
    bar->show();
  }
  ui::Window window;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  LiveBottomView* bar = nullptr;
  int taps = 0;
};

TEST(LiveBottomView, ShownForTheDevicesWhoseRecordingsTheUserMaySee) {
  struct Case {
    const char* type;
    bool shared;
    bool replay;
    bool shown;
  };
  const Case cases[] = {
      {"1", false, false, true},                              // own doorbell
      {"2", false, false, true},                              // own lock
      {"1", true, true, true},                                // shared with playback
      {"2", true, true, true},   {"1", true, false, false},   // shared without playback
      {"2", true, false, false}, {"3", false, false, false},  // cameras and type 5, always
      {"4", false, true, false}, {"3", true, true, false},   {"5", false, false, false},
      {"0", false, false, true},  // an unknown kind is not one of the hidden ones
  };
  // One bar takes all the cases in turn: type 0 comes after hidden ones, so its height has to
  // return from 0 to 50.
  BarOnScreen tall(667);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.type << " shared " << c.shared << " replay " << c.replay);
    tall.bar->refresh(device(c.type, c.shared, c.replay));
    EXPECT_EQ(tall.bar->isHidden(), !c.shown);
    EXPECT_EQ(tall.bar->heightConstraint(), c.shown ? 50 : 0);
  }
  // The last case left the bar shown, so it is the missing device that hides it here.
  tall.bar->refresh(nullptr);
  EXPECT_TRUE(tall.bar->isHidden());
}

// By the screen's longer side: a tall screen turned to landscape, as it is while the live
// screen turns back to portrait, still has the tall screen's bar.
TEST(LiveBottomView, AVisibleBarIs35OnASmallScreenAnd50OnATallerOne) {
  struct Case {
    int width, height, bar;
  };
  // 480 is still small and 481 is not; 667 x 375 gets 50 from its width, where its height alone
  // would give 35.
  for (const auto& [width, height, bar] :
       {Case{320, 480, 35}, {320, 481, 50}, {375, 667, 50}, {667, 375, 50}, {480, 320, 35}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    BarOnScreen screen(height, width);
    EXPECT_EQ(screen.bar->heightConstraint(), bar) << "before the first refresh";
    screen.bar->refresh(device("1", false, false));
    EXPECT_EQ(screen.bar->heightConstraint(), bar);
    // The bar was built 50 high, so a 35 here shows that the constraint reaches the widget's real
    // height.
    EXPECT_EQ(screen.bar->height(), bar);
  }
}

TEST(LiveBottomView, ATapReportsOnceAndADisabledBarTakesNone) {
  BarOnScreen s(667);
  s.bar->refresh(device("1", false, false));
  s.bar->setGeometry(0, 617, 320, 50);
  // The bar spans y 617 to 667, so this point lies inside it.
  const QPoint inBar(160, 640);
  mouse::click(&s.window, inBar);
  EXPECT_EQ(s.taps, 1);

  s.bar->setUserInteractionEnabled(false);
  EXPECT_FALSE(s.bar->isUserInteractionEnabled());
  EXPECT_EQ(s.bar->alpha(), 0.5);
  mouse::click(&s.window, inBar);
  EXPECT_EQ(s.taps, 1);

  s.bar->setUserInteractionEnabled(true);
  // The same point counts again, so it was the disabling and not the position that stopped the
  // click before.
  mouse::click(&s.window, inBar);
  EXPECT_EQ(s.taps, 2);

  s.bar->setTapBtnBlock({});
  s.bar->clickBtn(s.bar->button());  // no callback: nothing to call
  EXPECT_EQ(s.taps, 2);
}

// The overlay over a picture view inside a screen.
struct OverlayOnPicture {
  OverlayOnPicture() {
    window.makeKeyAndVisible();
    window.setRootViewController(screen);
    picture = new QWidget(screen.get());
    picture->setGeometry(0, 64, 375, 211);
    picture->show();
  }
  ui::Window window;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  QWidget* picture = nullptr;
  // Declared last and so destroyed first: once shown, the overlay is also the screen's Qt child,
  // and a screen destroyed before it would delete it a second time.
  std::unique_ptr<LivePlayBtnView> overlay = std::make_unique<LivePlayBtnView>();
};

TEST(LivePlayBtnView, ShowsOnThePictureOnceAndASecondShowOnlyChangesTextsAndCallback) {
  OverlayOnPicture s;
  int first = 0, second = 0;
  s.overlay->show("Stream lost", "Tap to try again", s.picture, [&] { ++first; });
  // The parent is the picture's own parent, not the picture, so both geometries are in the same
  // coordinates.
  ASSERT_EQ(s.overlay->parentWidget(), s.screen.get());
  EXPECT_EQ(s.overlay->geometry(), s.picture->geometry());
  EXPECT_TRUE(s.overlay->isVisible());
  EXPECT_EQ(s.overlay->titleLabel()->text(), "Stream lost");
  EXPECT_EQ(s.overlay->messageLabel()->text(), "Tap to try again");
  const QRect play = s.overlay->playBtn()->geometry();
  EXPECT_EQ(play.size(), QSize(60, 60));
  const QPointF offCentre = QRectF(play).center() - QRectF(s.overlay->rect()).center();
  // A 60 x 60 button in 375 x 211 leaves 157.5 and 75.5 on each side; whole positions are half a
  // point off both ways, 1.0 in all.
  EXPECT_LE(offCentre.manhattanLength(), 1.0) << "centred to the point";
  // QRect::bottom() is the last row inside the button, hence the 1 before the gap of 10.
  EXPECT_EQ(s.overlay->titleLabel()->y(), play.bottom() + 1 + 10);
  EXPECT_EQ(s.overlay->titleLabel()->width(), qRound(375 * 0.94));

  const int children = int(s.screen->children().size());
  s.overlay->show("Other", "", s.picture, [&] { ++second; });
  EXPECT_EQ(s.screen->children().size(), children) << "not added again";
  EXPECT_EQ(s.overlay->titleLabel()->text(), "Other");

  s.picture->setGeometry(0, 0, 667, 375);
  EXPECT_EQ(s.overlay->geometry(), s.picture->geometry()) << "pinned to the picture's edges";

  // Mapped only now, because the button moved with the resized overlay; (30, 30) is the middle of
  // its 60 x 60.
  const QPoint play_in_window = s.overlay->playBtn()->mapTo(&s.window, QPoint(30, 30));
  mouse::click(&s.window, play_in_window);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(s.overlay->parentWidget(), nullptr) << "a tap removes the overlay";
  EXPECT_FALSE(s.overlay->isVisible());
}

TEST(LivePlayBtnView, WithoutACallbackATapOnlyRemovesAndHiddenCanBeCalledAgain) {
  OverlayOnPicture s;
  s.overlay->show("Stream lost", "", s.picture, {});
  s.overlay->clickPlayBtn();
  EXPECT_EQ(s.overlay->parentWidget(), nullptr);
  // The tap has already removed the overlay, so this call finds it without a parent and has to
  // leave it so.
  s.overlay->hidden();
  EXPECT_EQ(s.overlay->parentWidget(), nullptr);

  int taps = 0;
  s.overlay->show("Again", "", s.picture, [&] { ++taps; });
  EXPECT_EQ(s.overlay->parentWidget(), s.screen.get()) << "a hidden overlay can be shown again";
  s.overlay->clickPlayBtn();
  EXPECT_EQ(taps, 1);
}

TEST(LivePlayBtnView, AnOverlayStillShownGoesAwayBeforeItsScreen) {
  OverlayOnPicture s;
  s.overlay->show("Stream lost", "", s.picture, {});
  // Destroyed while still the screen's child; the screen must not keep a pointer to it.
  s.overlay.reset();
  EXPECT_TRUE(s.screen->findChildren<LivePlayBtnView*>().isEmpty());
}

}  // namespace
}  // namespace live

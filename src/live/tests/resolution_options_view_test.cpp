/*
 * Clicks through the resolution chooser, a title button under a column of options, and checks its
 * layout, its opening and closing, and how the owner's answer settles the title. Each test builds
 * a Choice, whose callback records the option asked for and returns a preset answer. A choice
 * changes the title first, then asks the owner, and a refusal puts the old title back.
 */
#include "live/resolution_options_view.h"

#include <gtest/gtest.h>

#include "platform/testing/window_mouse.h"
#include "platform/ui/button.h"

namespace live {
namespace {

namespace mouse = platform::testing::window_mouse;

// The view on a picture as the live screen uses it: two choices, the owner's answer set by
// the test.
struct Choice {
  Choice() {
    picture.resize(375, 211);
    view = ResolutionOptionsView::initView(&picture);
    // `accept` is read when an option is chosen, so a test can set it after construction.
    view->setupUI({"HD", "SD"}, [this](const QString& option) {
      asked.append(option);
      return accept;
    });
    // Placed after setupUI(), since the size depends on the options: two give 80 x 90, which puts
    // the view at (295, 121), in the bottom right corner.
    view->move(375 - view->width(), 211 - view->height());
    picture.show();
    view->show();
  }
  void tap(QWidget* button) { mouse::click(button); }
  QWidget picture;
  ResolutionOptionsView* view = nullptr;
  QStringList asked;
  bool accept = true;
};

TEST(ResolutionOptionsView, TwoOptionsMakeAColumnAboveTheTitle) {
  Choice c;
  // Two options and the title at 30 each make the height of 90, closed or open.
  EXPECT_EQ(c.view->size(), QSize(80, 90));
  EXPECT_EQ(c.view->titleButton()->geometry(), QRect(0, 60, 80, 30));
  EXPECT_EQ(c.view->titleButton()->title(), "SD") << "the last option is the first title";
  EXPECT_EQ(c.view->titleButton()->property("tag").toInt(), ResolutionOptionsView::kTitleButtonTag);
  ASSERT_EQ(c.view->optionButtons().size(), 2);
  EXPECT_EQ(c.view->optionButtons()[0]->geometry(), QRect(0, 0, 80, 30));
  EXPECT_EQ(c.view->optionButtons()[1]->geometry(), QRect(0, 30, 80, 30));
  EXPECT_EQ(c.view->optionButtons()[0]->title(), "HD");
  EXPECT_TRUE(c.view->optionsBgView()->isHidden());
}

TEST(ResolutionOptionsView, TheTitleOpensAndClosesTheColumn) {
  Choice c;
  c.tap(c.view->titleButton());
  EXPECT_TRUE(c.view->optionsBgView()->isVisible());
  c.tap(c.view->titleButton());
  EXPECT_TRUE(c.view->optionsBgView()->isHidden());
  EXPECT_TRUE(c.asked.isEmpty());
}

TEST(ResolutionOptionsView, AnAcceptedChoiceStaysARefusedOneRevertsAndBothClose) {
  struct Case {
    bool accept;
    const char* title;
  };
  for (const Case& k : {Case{true, "HD"}, Case{false, "SD"}}) {
    SCOPED_TRACE(k.accept);
    // A new view for each case, so both begin with the title "SD" and a closed column.
    Choice c;
    c.accept = k.accept;
    c.tap(c.view->titleButton());
    c.tap(c.view->optionButtons()[0]);
    EXPECT_EQ(c.asked, QStringList{"HD"});
    EXPECT_EQ(c.view->titleButton()->title(), k.title);
    EXPECT_TRUE(c.view->optionsBgView()->isHidden());
  }
}

TEST(ResolutionOptionsView, TheOwnerSeesTheNewTitleWhileItDecides) {
  Choice c;
  QString titleWhileAsked;
  // Replaces the fixture's callback, so `asked` stays empty here. The title goes from "SD" to "HD"
  // before the call and back to "SD" after the false.
  c.view->setOptionCallback([&](const QString&) {
    titleWhileAsked = c.view->titleButton()->title();
    return false;
  });
  c.tap(c.view->titleButton());
  c.tap(c.view->optionButtons()[0]);
  EXPECT_EQ(titleWhileAsked, "HD");
  EXPECT_EQ(c.view->titleButton()->title(), "SD");
}

TEST(ResolutionOptionsView, HiddenClosesAnOpenColumnSoTheNextShowHasOnlyTheTitle) {
  Choice c;
  c.tap(c.view->titleButton());
  c.view->hidden();
  EXPECT_TRUE(c.view->isHidden());
  c.view->show();
  EXPECT_TRUE(c.view->isVisible());
  EXPECT_TRUE(c.view->optionsBgView()->isHidden());
  EXPECT_TRUE(c.view->titleButton()->isVisible());
}

TEST(ResolutionOptionsView, WithoutACallbackAChoiceKeepsTheTitle) {
  Choice c;
  c.view->setOptionCallback({});
  // Called directly because the column is closed and its buttons are not on screen to be clicked.
  // An empty callback has the effect of a refusal.
  c.view->clickButton(c.view->optionButtons()[0]);
  EXPECT_EQ(c.view->titleButton()->title(), "SD");
}

}  // namespace
}  // namespace live

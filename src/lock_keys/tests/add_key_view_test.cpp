// The add-key popup and the rename screen on their own, driven as a user drives them.
#include "lock_keys/add_key_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include "lock_keys/key_rename_view_controller.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace lock_keys {
namespace {

using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

// Counts the popup's button clicks and copies its choices during the right-button callback, so the
// tests see what a real delegate could read at that moment. The -1 start values differ from the 0
// that the tips face reports.
struct Heard : AddKeyViewDelegate {
  int left = 0, right = 0;
  qint64 auth = -1, type = -1;
  QString pwd;
  void didClickLeftButtonWithView(AddKeyView*) override { ++left; }
  void didClickRightButtonWithView(AddKeyView* v) override {
    ++right;
    auth = v->auth();
    type = v->additionType();
    pwd = v->pwdString();
  }
};

class Popup : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.makeKeyAndVisible();
    view_.setDelegate(heard_);
  }
  // Waits out the popup's own animations, as a user's finger does.
  void tap(QWidget* w) {
    // A failed wait leaves only this helper: the failure is recorded, the click is skipped and the
    // test runs on.
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    mouse::click(w);
  }
  // The panel is in place once its opening animation is over.
  void opened() {
    ASSERT_TRUE(waitUntil([&] { return view_.panel()->isVisible(); }));
  }
  // Members are destroyed in reverse order, so the popup goes before its delegate and the window.
  ui::Window window_;
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
  AddKeyView view_;
};

// Changes the authority, the kind and the password, cancels, and then expects a second opening to
// show none of it.
TEST_F(Popup, EveryOpeningStartsFromAuthorityOneAndEnrolment) {
  view_.showAddKeyView();
  tap(view_.userButton(12));
  tap(view_.typeButton(21));
  QTest::keyClicks(view_.passwordField(), "123");
  tap(view_.leftButton());
  EXPECT_EQ(heard_->left, 1);
  // The closing must be over before the popup is shown again, or the second opening would overlap
  // the first.
  ASSERT_TRUE(waitUntil([&] { return !view_.isShowing(); }));

  view_.showAddKeyView();
  opened();
  EXPECT_EQ(view_.auth(), 1);
  EXPECT_EQ(view_.additionType(), 1);
  // Button 10 goes with authority 1, and 11 with 2 in a later test; likewise type button 20 gives
  // type 1 and 21 gives type 2.
  EXPECT_TRUE(view_.userButton(10)->isSelected());
  EXPECT_FALSE(view_.userButton(12)->isSelected());
  EXPECT_TRUE(view_.addKeyTipsLabel()->isVisible());
  EXPECT_FALSE(view_.passwordField()->isVisible());
  EXPECT_TRUE(view_.passwordField()->text().isEmpty());
  // On a 375-point screen the panel is 300 wide and 1.15 times that high.
  EXPECT_EQ(view_.panel()->size(), QSize(300, 345));
}

TEST_F(Popup, ThePasswordFieldTakesAtMostSixDigitsAndAlwaysDeletes) {
  view_.showAddKeyView();
  tap(view_.typeButton(21));
  ui::TextField* field = view_.passwordField();
  // The letter and the star are dropped, and so is the 7, which would be a seventh digit.
  QTest::keyClicks(field, "12a3*4567");
  EXPECT_EQ(field->text(), "123456");
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "12345");
  // A paste that would break either rule is refused whole.
  const std::pair<QString, QString> pastes[] = {{"78", "12345"}, {"x", "12345"}, {"9", "123459"}};
  // Each paste meets the five digits 12345: "78" would make seven, "x" is no digit, and "9" fits
  // as the sixth. The accepted paste has to come last, because it changes the text the others
  // start from.
  for (const auto& [paste, after] : pastes) {
    field->insert(paste);
    EXPECT_EQ(field->text(), after) << paste.toStdString();
  }
}

// A refusal must not reach the delegate, close the popup or lose the typed digits. The alert's
// timer is still running when the tap closes it, so it is the tap that is tested here.
TEST_F(Popup, AShortPasswordIsRefusedWithTheAlertUntilTapped) {
  view_.showAddKeyView();
  tap(view_.userButton(11));
  tap(view_.typeButton(21));
  QTest::keyClicks(view_.passwordField(), "12345");
  tap(view_.rightButton());
  EXPECT_EQ(heard_->right, 0);
  EXPECT_TRUE(view_.isShowing());
  EXPECT_TRUE(view_.isAlertShowing());
  EXPECT_EQ(view_.alertLabel()->text(), platform::Strings::get("KeyManagerViewLanguage25"));
  EXPECT_TRUE(view_.tipsTimer()->isValid());
  EXPECT_EQ(view_.passwordField()->text(), "12345");
  // The click has to wait until the alert's layer is on screen to take it.
  ASSERT_TRUE(waitUntil([&] { return view_.alertLayer()->isVisible(); }));
  mouse::click(&view_, QPoint(10, 10));
  EXPECT_FALSE(view_.isAlertShowing());
  ui::finishAnimations(view_.alertLayer());  // its fade swallows touches, as the platform's

  // The five digits were kept, so a single further one makes the password complete.
  QTest::keyClicks(view_.passwordField(), "6");
  tap(view_.rightButton());
  EXPECT_EQ(heard_->right, 1);
  EXPECT_EQ(heard_->auth, 2);
  EXPECT_EQ(heard_->type, 2);
  EXPECT_EQ(heard_->pwd, "123456");
}

// The same two digits would be refused for a password user, but enrolment goes through, and
// pwdString still returns them. The popup is then reused with its tips face, where authority and
// type both read 0.
TEST_F(Popup, EnrolmentPassesWhateverTheFieldHoldsAndTheTipsFaceReadsZero) {
  view_.showAddKeyView();
  tap(view_.typeButton(21));
  QTest::keyClicks(view_.passwordField(), "12");
  tap(view_.typeButton(20));
  tap(view_.rightButton());
  EXPECT_EQ(heard_->right, 1);
  EXPECT_EQ(heard_->type, 1);
  EXPECT_EQ(heard_->pwd, "12");

  view_.showTipsViewWithTips("Name it?");
  opened();
  EXPECT_EQ(view_.auth(), 0);
  EXPECT_EQ(view_.additionType(), 0);
  EXPECT_EQ(view_.tipsLabel()->text(), "Name it?");
  EXPECT_FALSE(view_.addKeyForm()->isVisible());
  EXPECT_EQ(view_.panel()->size(), QSize(300, 150));
  mouse::click(&view_, QPoint(5, 5));  // the backdrop does not close it
  EXPECT_TRUE(view_.isShowing());
  tap(view_.rightButton());
  EXPECT_EQ(heard_->right, 2);
}

TEST_F(Popup, TheKeyboardLiftsThePopupOnlyWhenItWouldCoverTheField) {
  view_.showAddKeyView();
  tap(view_.typeButton(21));
  const QWidget* field = view_.passwordField();
  // Taken in the popup's own coordinates, so the value stays right after the popup has moved.
  const int fieldBottom = field->mapTo(&view_, QPoint(0, field->height())).y();
  struct Case {
    int keyboardTop;
    int popupY;
  };
  // A keyboard top one below the field's bottom edge moves nothing. Touching the edge already
  // counts as covering, and the popup then rises by the overlap plus 10: an overlap of 50 gives
  // -60.
  const Case cases[] = {{fieldBottom + 1, 0}, {fieldBottom, -10}, {fieldBottom - 50, -60}};
  for (const Case& c : cases) {
    // Brings the popup back to 0 first, so that no case starts from the lift of the one before.
    view_.keyBoardWillHide(0);
    ASSERT_TRUE(waitUntil([&] { return view_.y() == 0; }));
    view_.keyBoardWillShow(0, QRect(0, c.keyboardTop, 375, 667 - c.keyboardTop));
    EXPECT_TRUE(waitUntil([&] { return view_.y() == c.popupY; })) << c.keyboardTop;
  }
}

class Rename : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stack starts with a plain root screen, which is why popped() waits for a size of 1.
    nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window_.setRootViewController(nav_);
    window_.makeKeyAndVisible();
  }
  std::shared_ptr<KeyRenameViewController> push(bool withBlock = true) {
    auto screen = std::make_shared<KeyRenameViewController>();
    screen->setKeyUserName("Front door");
    if (withBlock) {
      // The block writes into the fixture, so handed_ shows both how often it ran and with which
      // name.
      screen->setModifyBlock([this](const QString& name) { handed_.push_back(name); });
    }
    nav_->pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return nav_->topViewController() == screen.get(); }));
    return screen;
  }
  bool popped() {
    return waitUntil([&] { return nav_->viewControllers().size() == 1; });
  }
  ui::Window window_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::vector<QString> handed_;
};

// The field's text is handed over unchanged, even when it is empty or was never edited.
TEST_F(Rename, ConfirmHandsBackTheFieldAsItStandsAndPops) {
  struct Case {
    const char* what;
    std::function<void(ui::TextField*)> edit;
    QString handed;
  };
  const Case cases[] = {
      {"untouched", [](ui::TextField*) {}, "Front door"},
      {"emptied",
       [](ui::TextField* f) {
         f->setFocus();
         f->selectAll();
         QTest::keyClick(f, Qt::Key_Backspace);
       },
       ""},
      {"typed while the keyboard is up",
       [](ui::TextField* f) {
         f->setFocus();
         // Puts the cursor at the end with nothing selected, so the typed text is added to the
         // name instead of replacing it.
         f->end(false);
         QTest::keyClicks(f, " 2");
       },
       "Front door 2"},
  };
  for (const Case& c : cases) {
    handed_.clear();
    auto screen = push();
    c.edit(screen->renameTF());
    mouse::click(screen->confirmButton());
    // Stops the test here if the block did not run, since the next line reads the first element.
    ASSERT_EQ(handed_.size(), 1u) << c.what;
    EXPECT_EQ(handed_[0], c.handed) << c.what;
    // The screen must be gone before the next case pushes its own onto the root.
    EXPECT_TRUE(popped()) << c.what;
  }
}

// Going back drops the edited text without calling the block. A screen that was given no block
// must still close on confirm.
TEST_F(Rename, BackOrNoCallbackHandsNothing) {
  auto screen = push();
  QTest::keyClicks(screen->renameTF(), "x");
  screen->clickBaseBackButton();
  EXPECT_TRUE(popped());
  EXPECT_TRUE(handed_.empty());

  auto plain = push(false);
  mouse::click(plain->confirmButton());
  EXPECT_TRUE(popped());
}

}  // namespace
}  // namespace lock_keys

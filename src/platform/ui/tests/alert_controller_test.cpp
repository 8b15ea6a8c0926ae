/*
 * Tests alerts presented over a screen in a real window: the order and placing of the buttons,
 * which action runs and when, and which action answers Enter or Escape. The action handlers append
 * to a shared list, so comparing the whole list shows both a wrong answer and a doubled one.
 * Dismissal is awaited through the presenter, which must be free again before the next alert of a
 * loop.
 */
#include "platform/ui/alert_controller.h"

#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/window.h"
#include "screen_log.h"

using platform::testing::quietFor;
using platform::testing::waitUntil;

namespace {

class Alerts : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(presenter);
    window.makeKeyAndVisible();
    // Drops what showing the presenter itself logged, so that later entries can only stem from
    // what the test does.
    log->clear();
  }
  std::shared_ptr<ui::AlertController> twoButtons() {
    auto alert = ui::AlertController::alertControllerWithTitle("Unlock?", "");
    alert->addAction({"Cancel", ui::AlertAction::Style::Default, [this] { ran << "cancel"; }});
    alert->addAction({"OK", ui::AlertAction::Style::Default, [this] { ran << "ok"; }});
    return alert;
  }
  void tap(ui::Button* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

  // Declared before the presenter, whose initializer takes it: members are initialized in the
  // order of declaration.
  std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
  std::shared_ptr<ui::testing::LoggingScreen> presenter =
      std::make_shared<ui::testing::LoggingScreen>("P", log);
  ui::Window window;
  QStringList ran;
};

TEST_F(Alerts, ButtonsKeepTheOrderOfTheActionsAndEachRunsOnlyItsOwnAfterTheAlertIsGone) {
  // Both rounds use the same presenter, so the second also shows that it can present again after a
  // dismissal.
  for (int which : {0, 1}) {
    auto alert = twoButtons();
    presenter->presentViewController(alert, true);
    // The presentation is animated, so the taps wait until the alert has fully appeared.
    ASSERT_TRUE(
        waitUntil([&] { return alert->appearance() == ui::ViewController::Appearance::Appeared; }));
    ASSERT_EQ(alert->buttonAt(0)->title(), "Cancel");
    ASSERT_EQ(alert->buttonAt(1)->title(), "OK");
    EXPECT_LT(alert->buttonAt(0)->x(), alert->buttonAt(1)->x()) << "two actions side by side";
    tap(alert->buttonAt(which));
    tap(alert->buttonAt(which));  // a second tap during the fade answers nothing more
    EXPECT_TRUE(ran.isEmpty()) << "the handler waits for the dismissal";
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    quietFor(600);  // 3x the 200 ms fade: no second answer comes
    // The whole list is compared: a second run of the handler would give two entries and fail.
    EXPECT_EQ(ran, QStringList{which == 0 ? "cancel" : "ok"});
    // Otherwise the next round's wait for an answer would end at once on the old entry.
    ran.clear();
  }
  EXPECT_TRUE(log->isEmpty()) << "the presenter stays on screen: " << log->join(' ').toStdString();
}

TEST_F(Alerts, ThreeActionsStackAndAnActionWithoutHandlerOnlyDismisses) {
  auto alert = ui::AlertController::alertControllerWithTitle("Title", "A longer message");
  for (const char* title : {"One", "Two", "Three"}) {
    // The handler is an empty std::function, which throws if called, so the alert has to check
    // before running it.
    alert->addAction({title, ui::AlertAction::Style::Default, {}});
  }
  presenter->presentViewController(alert, false);
  EXPECT_EQ(alert->actions().size(), 3u);
  EXPECT_LT(alert->buttonAt(0)->y(), alert->buttonAt(1)->y());
  EXPECT_LT(alert->buttonAt(1)->y(), alert->buttonAt(2)->y());
  EXPECT_EQ(window.visibleViewController(), alert.get());
  tap(alert->buttonAt(2));
  // With no handler to record anything, the presenter letting go of the alert is the only sign of
  // the dismissal.
  ASSERT_TRUE(waitUntil([&] { return presenter->presentedViewController() == nullptr; }));
}

// Which action each key takes, by the styles of the actions: Enter the one answer (a chooser's
// preferred one), never a destructive one; Escape the Cancel one.
TEST_F(Alerts, EnterTakesTheAnswerAndEscapeTheCancelByTheActionsStyles) {
  using Style = ui::AlertAction::Style;
  // The numbers are indexes into `styles`, with -1 for no preferred action too. A lone button
  // answers both keys whatever its style says; beside a destructive action Enter falls back to
  // Cancel, index 0. Two plain answers leave Enter undecided, while in the chooser the preferred
  // index 0 settles it and Escape takes index 2.
  const struct {
    const char* name;
    std::vector<Style> styles;
    int preferred;
    int enter;   // -1: none
    int escape;  // -1: none, the alert waits for a choice
  } cases[] = {
      {"one button", {Style::Default}, -1, 0, 0},
      {"cancel and answer", {Style::Cancel, Style::Default}, -1, 1, 0},
      {"answer and cancel", {Style::Default, Style::Cancel}, -1, 0, 1},
      {"cancel and destructive", {Style::Cancel, Style::Destructive}, -1, 0, 0},
      {"two answers", {Style::Default, Style::Default}, -1, -1, -1},
      {"a chooser", {Style::Default, Style::Default, Style::Cancel}, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = ui::AlertController::alertControllerWithTitle("Title", "");
    for (size_t i = 0; i < c.styles.size(); ++i) {
      // Each action records its own index, captured by value, so the list can be compared directly
      // with the expected column.
      alert->addAction({QString::number(i), c.styles[i], [this, i] { ran << QString::number(i); }});
    }
    alert->setPreferredAction(c.preferred);
    presenter->presentViewController(alert, false);
    // Only asks which action Enter would take; nothing runs, so the alert is still up for the
    // Escape check.
    EXPECT_EQ(alert->defaultAction(), c.enter);
    EXPECT_EQ(alert->dismissWithKeyboard(), c.escape >= 0);
    if (c.escape >= 0) {
      ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
      EXPECT_EQ(ran, QStringList{QString::number(c.escape)});
    } else {
      // Escape left this alert open, so a button closes it and frees the presenter for the next
      // case.
      alert->buttonAt(0)->click();
    }
    ASSERT_TRUE(waitUntil([&] { return presenter->presentedViewController() == nullptr; }));
    ran.clear();
  }
}

}  // namespace

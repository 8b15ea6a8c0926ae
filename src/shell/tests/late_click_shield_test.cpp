/*
 * Checks that a click meant for a ring that has just timed out does not land on the list beneath
 * it. The fixture lays one full-size row under the in-app call view and the call screen panel; the
 * ring tests note where a button sits, let the ring end, click that spot again and read the row's
 * count. The shield and its duration are static, so the fixture puts both back afterwards. The
 * define must precede the QTest header: it sends clicks through the platform window, so they reach
 * whatever lies on top.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/late_click_shield.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "call_test_support.h"
#include "live/call_view.h"
#include "platform/application.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/user_notifications.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"

namespace {

using call_test::doorbellPush;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
using shell::LateClickShield;

// A window whose whole screen is one list row that counts its clicks, and both rings over it.
class RingOverTheList : public ::testing::Test {
 protected:
  RingOverTheList() {
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    row = new QPushButton(root->view());
    row->setGeometry(root->view()->rect());
    row->show();
    QObject::connect(row, &QPushButton::clicked, [this] { ++rowClicks; });
    // Long enough that no stall of a loaded machine lifts it before the test clicks.
    LateClickShield::setDurationMs(60000);
  }
  // A shield still up would wait out its 60 seconds and reach into the next test. Covering again
  // with a duration of 0 makes it lift during the wait, after which the default is set once more.
  ~RingOverTheList() override {
    LateClickShield::setDurationMs(LateClickShield::kShieldMs);
    if (LateClickShield::current()) {
      LateClickShield::setDurationMs(0);
      LateClickShield::coverKeyWindow();
      EXPECT_TRUE(waitUntil([] { return !LateClickShield::current(); }));
      LateClickShield::setDurationMs(LateClickShield::kShieldMs);
    }
    live::CallView::hidden();
    EXPECT_TRUE(drainMainQueue());
  }

  QPoint spotOf(QWidget* button) { return button->mapTo(&window, button->rect().center()); }
  // Sent to the window rather than to a button, so the topmost widget at the spot takes it, be it
  // ring, shield or row.
  void click(QPoint spot) { QTest::mouseClick(&window, Qt::LeftButton, {}, spot); }

  call_test::ShortTicks ticks;
  ui::Window window;
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  QPushButton* row = nullptr;
  int rowClicks = 0;
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<shell::CallManager> inApp = shell::CallManager::create(notifications);
  std::shared_ptr<platform::DesktopCallScreen> callScreen =
      std::make_shared<platform::DesktopCallScreen>(nullptr);
  std::shared_ptr<shell::CallKitManager> system = shell::CallKitManager::create(callScreen);
  // Declared after both managers because it is built from references to them, and members are made
  // in this order.
  call_test::CallSignals posted{*inApp, *system};
};

TEST_F(RingOverTheList, AClickJustAfterARingTimedOutIsTakenAndTheListGetsTheNextOnes) {
  struct Ring {
    const char* name;
    // Rings and answers the spot of its answer button once it shows.
    std::function<std::optional<QPoint>()> ring;
    // The ring is gone and its call ended unanswered.
    std::function<bool()> timedOut;
  };
  // Kept apart because uuid() turns null when the ring times out, while its panel must still be
  // looked up by the old UUID.
  QUuid systemCall;
  const Ring rings[] = {
      {"in-app call view",
       [&]() -> std::optional<QPoint> {
         inApp->handleIncomingCall(doorbellPush(QUuid::createUuid()));
         if (!waitUntil([] { return live::CallView::instance()->isOnScreen(); })) return {};
         return spotOf(live::CallView::instance()->confirmButton());
       },
       [&] { return !inApp->callDic() && !live::CallView::instance()->isOnScreen(); }},
      {"call screen panel",
       [&]() -> std::optional<QPoint> {
         system->handleIncomingCall(doorbellPush(QUuid::createUuid()));
         if (!waitUntil(
                 [&] { return !system->uuid().isNull() && callScreen->panel(system->uuid()); }))
           return {};
         systemCall = system->uuid();
         return spotOf(callScreen->panel(systemCall)->answerButton());
       },
       [&] { return system->uuid().isNull() && !callScreen->panel(systemCall); }},
  };
  for (const auto& ring : rings) {
    SCOPED_TRACE(ring.name);
    rowClicks = 0;
    posted.clear();
    const auto answer = ring.ring();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(waitUntil(ring.timedOut));
    ASSERT_TRUE(drainMainQueue());
    // Two clicks, so that a shield giving way after the first would show as a row count of 1.
    click(*answer);
    click(*answer);
    EXPECT_EQ(rowClicks, 0) << "the late clicks fell through to the list";
    EXPECT_TRUE(posted.names.empty()) << "nor did they answer the call that had gone";

    // The shield lifts by itself; then the list is the list again.
    LateClickShield::setDurationMs(1);
    // The shield already up was given 60000 ms; covering again applies the 1 ms just set.
    LateClickShield::coverKeyWindow();
    ASSERT_TRUE(waitUntil([] { return !LateClickShield::current(); }));
    click(*answer);
    EXPECT_EQ(rowClicks, 1);
    LateClickShield::setDurationMs(60000);
  }
}

TEST_F(RingOverTheList, ARingTheUserEndsLeavesNothingOverTheList) {
  inApp->handleIncomingCall(doorbellPush(QUuid::createUuid()));
  ASSERT_TRUE(waitUntil([] { return live::CallView::instance()->isOnScreen(); }));
  const QPoint decline = spotOf(live::CallView::instance()->cancleButton());
  click(decline);
  ASSERT_TRUE(waitUntil([] { return !live::CallView::instance()->isOnScreen(); }));
  EXPECT_EQ(posted.count(call_test::CallSignals::kUnanswerCustom), 1);
  // At 60 seconds a shield could not have lifted by itself yet, so none here means none was put
  // up.
  EXPECT_FALSE(LateClickShield::current());
  click(decline);
  EXPECT_EQ(rowClicks, 1) << "the click after a decline is the list's";
}

TEST_F(RingOverTheList, NoShieldOverAWindowThatIsNotShown) {
  // The fixture made this window key and visible; hiding it is what leaves the shield nothing to
  // cover.
  window.hide();
  LateClickShield::coverKeyWindow();
  EXPECT_FALSE(LateClickShield::current());
}

}  // namespace

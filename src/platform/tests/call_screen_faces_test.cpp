/*
 * Drives a ringing call through its two faces, the desktop notification and the panel in the
 * window, and checks that acting on either settles the call and clears both. The fixture's test
 * uses a fake notification object and reads its banners directly. The other test puts the real
 * notification client on a private bus with a fake server, so it checks the messages themselves.
 * Callbacks arrive through queues in both, so the tests wait before they compare.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QTest>

#include "call_screen_stage.h"
#include "fake_notification_server.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/freedesktop_notifications.h"
#include "platform/testing/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "private_bus.h"

using platform::DesktopCallScreen;
using platform::FakeUserNotifications;
using platform::testing::t;

namespace {

using namespace call_screen_testing;

class DesktopFaces : public ::testing::Test {
 protected:
  // The window must be shown before a call is reported, because a hidden or minimized one gets no
  // panel.
  DesktopFaces() {
    window.makeKeyAndVisible();
    stage.screen->setConfiguration({"Porchlight", true, 1, {}, {}});
  }

  // The first match wins, so each call in the test has its own caller name; null shows that the
  // notification was withdrawn.
  const FakeUserNotifications::Banner* banner(const QString& title) const {
    for (const auto& b : notifications->banners()) {
      if (b.title == title) return &b;
    }
    return nullptr;
  }

  ui::Window window;
  std::shared_ptr<FakeUserNotifications> notifications = std::make_shared<FakeUserNotifications>();
  // Must stay below notifications, which its initializer reads: members are built in order of
  // declaration. They are destroyed in reverse, so the stage goes before the window.
  Stage<DesktopCallScreen> stage{std::make_shared<DesktopCallScreen>(notifications)};
};

// Three calls share one event log: a is declined on the panel, b answered from the notification
// and c answered on the panel. The counts given to waitForEvents are therefore running totals, not
// events per call.
TEST_F(DesktopFaces, ARingingCallShowsANotificationAndAPanelAndEitherFaceActs) {
  const QUuid a = QUuid::createUuid();
  ASSERT_EQ(stage.report(a), "");
  const auto* shown = banner("Front door");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->body, "Porchlight");
  EXPECT_EQ(shown->actions,
            (std::vector<std::pair<QString, QString>>{{"answer", t("CallScreenAnswer")},
                                                      {"decline", t("CallScreenDecline")}}));
  platform::CallScreenPanel* panel = stage.screen->panel(a);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(window.topmostSubview(), panel);
  EXPECT_EQ(panel->callerLabel()->text(), "Front door");
  EXPECT_TRUE(stage.screen->isRinging());

  // Dismissing the notification leaves the call ringing on the panel.
  notifications->close(shown->handle);
  QTest::mouseClick(panel->declineButton(), Qt::LeftButton);
  ASSERT_TRUE(stage.waitForEvents(1));
  EXPECT_EQ(stage.provider->events(), (std::vector<std::string>{"end " + text(a)}));
  EXPECT_TRUE(window.overlays().isEmpty());
  EXPECT_FALSE(stage.screen->isRinging());

  // The notification's answer raises the window and takes both faces away.
  window.showMinimized();
  const QUuid b = QUuid::createUuid();
  ASSERT_EQ(stage.report(b, "Back door"), "");
  EXPECT_EQ(stage.screen->panel(b), nullptr) << "no panel on a window that is not shown";
  window.showNormal();
  ASSERT_NE(banner("Back door"), nullptr);
  notifications->choose(banner("Back door")->handle, "answer", "token-7");
  // One event from a's end, then b's answer at index 1 and one that follows it, as "audio on" does
  // in call_screen_test.cpp.
  ASSERT_TRUE(stage.waitForEvents(3));
  EXPECT_EQ(stage.provider->events()[1], "answer " + text(b));
  EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "token-7");
  EXPECT_EQ(banner("Back door"), nullptr);

  // The panel's answer withdraws the notification too.
  const QUuid c = QUuid::createUuid();
  ASSERT_EQ(stage.report(c, "Gate"), "");
  ASSERT_NE(stage.screen->panel(c), nullptr);
  QTest::mouseClick(stage.screen->panel(c)->answerButton(), Qt::LeftButton);
  // Three events came before, so c's answer is the fourth, at index 3, and the fifth follows from
  // it.
  ASSERT_TRUE(stage.waitForEvents(5));
  EXPECT_EQ(stage.provider->events()[3], "answer " + text(c));
  EXPECT_EQ(banner("Gate"), nullptr);
  EXPECT_TRUE(window.overlays().isEmpty());
  EXPECT_FALSE(stage.screen->isRinging());
}

TEST(CallNotification, IsCriticalNeverExpiresAndHandsBackTheChoiceWithItsToken) {
  platform::testing::PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  platform::testing::FakeNotificationServer server;
  platform::testing::FakeService service(bus, "server",
                                         platform::FreedesktopNotifications::kService);
  ASSERT_TRUE(service.serve(platform::FreedesktopNotifications::kPath, &server));
  platform::FreedesktopNotifications notifications(bus.connect("client"));
  std::vector<QString> chosen;
  notifications.presentActionNotification(
      {"Front door", "Porchlight", {{"answer", "Answer"}, {"decline", "Decline"}}},
      [&](const QString& action, const QString& token) { chosen.push_back(action + " " + token); });
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 1; }));
  const auto shown = server.shown()[0];
  // Actions travel as a flat list with key and label in turn, so two pairs make four strings.
  EXPECT_EQ(shown.actions, (QStringList{"answer", "Answer", "decline", "Decline"}));
  EXPECT_EQ(shown.hints.value("urgency").toInt(), 2);
  EXPECT_EQ(shown.expireMs, 0);

  // The assertion inside returns from this lambda only: a failed send fails the test, but the
  // lines after the call still run.
  auto signal = [&](const char* name, const QVariantList& args) {
    QDBusMessage message =
        QDBusMessage::createSignal(platform::FreedesktopNotifications::kPath,
                                   platform::FreedesktopNotifications::kInterface, name);
    message.setArguments(args);
    ASSERT_TRUE(service.connection().send(message));
  };
  // The client knows the id once the service's answer to Notify is in, which may come after
  // the test saw the notification: the click is repeated until it lands, as a user would.
  for (int i = 0; i < 100 && chosen.empty(); ++i) {
    // The token goes first, since the handler gets action and token together and the client must
    // hold the token by the time the action arrives.
    signal("ActivationToken", {shown.id, "xdg-token"});
    signal("ActionInvoked", {shown.id, "answer"});
    // The result is ignored because the loop tests chosen itself. 100 rounds of 200 ms give up
    // after about 20 s, or three times that under the thread sanitizer.
    waitUntil([&] { return !chosen.empty(); }, 200);
  }
  signal("ActionInvoked", {shown.id, "decline"});  // it is gone already
  ASSERT_FALSE(chosen.empty());
  // A marker notification shows that the second action was handled too.
  notifications.presentActionNotification({"marker", "", {}}, {});
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 2; }));
  // One entry only: neither the later decline nor a repeated click from the loop may call the
  // handler again.
  EXPECT_EQ(chosen, (std::vector<QString>{"answer xdg-token"}));
}

}  // namespace

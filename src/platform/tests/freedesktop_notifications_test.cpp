/*
 * Runs the notifications client against a fake desktop service on a private bus, and checks both
 * directions of the traffic. The client's calls end up in the fake server's lists, which the tests
 * poll; the service's signals come back through the client to a recorder that notes the delegate's
 * calls and the window raises in one list. Since messages travel between connections, a test waits
 * for a count before it looks at contents. The order in which signals are sent on one connection
 * is what lets a later event prove that earlier ones were handled.
 */
#include "platform/freedesktop_notifications.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <mutex>

#include "fake_notification_server.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "private_bus.h"

using platform::FreedesktopNotifications;
using platform::LocalNotification;
using platform::UserNotificationsDelegate;
using platform::testing::FakeNotificationServer;
using platform::testing::FakeService;
using platform::testing::PrivateBus;
using platform::testing::waitOffMain;
using platform::testing::waitUntil;

namespace {

// Both delegate calls and the fixture's raise hook write to the same list, so a test can check
// their order against each other as well as their number.
struct Recorder : UserNotificationsDelegate {
  void didReceiveLocalNotification(const LocalNotification& n) override {
    events.push_back("local " + n.userInfo.value("incomingDate").toString());
  }
  void didOpenRemoteNotification(const QVariantMap& payload) override {
    events.push_back("remote " + payload.value("uid").toString());
  }
  std::vector<QString> events;
};

// The signal goes out on the connection it is given. The tests pass the service's own, so it comes
// from the same sender that answered Notify. A failed assertion here leaves this helper only, not
// the calling test, though the test is still marked as failed.
void sendSignal(const QDBusConnection& bus, const char* name, const QVariantList& args) {
  QDBusMessage signal = QDBusMessage::createSignal(FreedesktopNotifications::kPath,
                                                   FreedesktopNotifications::kInterface, name);
  signal.setArguments(args);
  ASSERT_TRUE(bus.send(signal));
}

class FreedesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.isRunning());
    // The service must hold its name and serve the path before the client is made, so that the
    // client finds it there from its first call.
    service = std::make_unique<FakeService>(bus, "server", FreedesktopNotifications::kService);
    ASSERT_TRUE(service->serve(FreedesktopNotifications::kPath, &server));
    makeClient();
  }

  void makeClient() {
    notifications = std::make_unique<FreedesktopNotifications>(bus.connect("client"));
    notifications->setDelegate(recorder);
    notifications->setRaiseWindow([this] { recorder->events.push_back("raise"); });
    notifications->setInForeground(false);
  }

  // Members are destroyed in reverse order, so this order matters: the client goes first, then the
  // service, then the server object it serves, and the bus last of all.
  PrivateBus bus;
  FakeNotificationServer server;
  std::unique_ptr<FakeService> service;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::unique_ptr<FreedesktopNotifications> notifications;
};

TEST_F(FreedesktopNotificationsTest, ShowsTheTextsAndHandsTheUserInfoBackOnAClick) {
  const LocalNotification ring{
      "Front door", "call Comming", "ring.caf", {{"action", "call"}, {"incomingDate", 1765500000}}};
  notifications->presentLocalNotificationNow(ring);
  // A remote payload carries its texts under "aps": name becomes the summary and message the body.
  // The uid beside it is only handed back on a click.
  notifications->showRemoteNotification(
      {{"uid", "BELL0000000000000001"},
       {"aps", QVariantMap{{"name", "Porch"}, {"message", "Motion"}}}});
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 2; }));

  const auto shown = server.shown();
  EXPECT_EQ(shown[0].appName, "Porchlight");
  EXPECT_EQ(shown[0].summary, "Front door");
  EXPECT_EQ(shown[0].body, "call Comming");
  EXPECT_TRUE(shown[0].actions.contains("default"));
  EXPECT_TRUE(shown[0].hints.contains("sound-name"));
  EXPECT_EQ(shown[1].summary, "Porch");
  EXPECT_EQ(shown[1].body, "Motion");
  // Only the local notification named a sound, so only that one may carry the hint.
  EXPECT_FALSE(shown[1].hints.contains("sound-name"));

  // Another application's notification, and an action that is not the click, change nothing.
  sendSignal(service->connection(), "ActionInvoked", {uint(7), "default"});
  // The id is one of the app's, but the action is not "default", so this must not count as a
  // click.
  sendSignal(service->connection(), "ActionInvoked", {shown[0].id, "snooze"});
  // The clicks come in the reverse order of showing, so the recorder can only match if each id is
  // mapped to its own notification.
  sendSignal(service->connection(), "ActionInvoked", {shown[1].id, "default"});
  sendSignal(service->connection(), "ActionInvoked", {shown[0].id, "default"});
  // Two real clicks give four events, a raise and a delegate call each. The two signals to be
  // ignored were sent before them, so anything they caused would show up in the list as well.
  ASSERT_TRUE(waitUntil([&] { return recorder->events.size() >= 4; }))
      << "heard: "
      << QStringList(recorder->events.begin(), recorder->events.end()).join(", ").toStdString();
  EXPECT_EQ(recorder->events, (std::vector<QString>{"raise", "remote BELL0000000000000001", "raise",
                                                    "local 1765500000"}));
}

// Clicks sent as soon as the service has answered, while the app's loop has not run: each is
// heard, however the answers and the app's calls interleaved.
TEST_F(FreedesktopNotificationsTest, AClickRightAfterTheServicesAnswerIsHeard) {
  // Many rounds give the answers and the calls a chance to interleave differently. Each
  // notification carries its index as incomingDate.
  constexpr int kShown = 50;
  for (int i = 0; i < kShown; ++i) {
    notifications->presentLocalNotificationNow(
        {"Front door", "call Comming", "", {{"incomingDate", i}}});
  }
  // The service answers from a thread of its own; the app's loop must not run meanwhile.
  ASSERT_TRUE(waitOffMain([&] { return server.shown().size() == kShown; }));
  const auto shown = server.shown();
  // All clicks are sent before the main loop runs again, so the client has them waiting before it
  // has handled anything on that loop.
  for (const auto& one : shown)
    sendSignal(service->connection(), "ActionInvoked", {one.id, "default"});
  // Each click heard adds two events, a raise and a local call, so 50 clicks make 100 events. The
  // message halves the count for the same reason.
  EXPECT_TRUE(waitUntil([&] { return recorder->events.size() >= 2 * kShown; }))
      << "heard " << recorder->events.size() / 2 << " clicks of " << kShown;
}

// The fake server numbers from 40, so the first two notifications are 40 and 41, and the one
// withdrawn at once is 42. That one is closed first, then 40 by its handle, and 41 by the
// service's own signal. Clicks on 40 and 41 must then reach nobody.
TEST_F(FreedesktopNotificationsTest, AWithdrawnOneIsClosedAndAClosedOneIsForgotten) {
  const LocalNotification ring{"Front door", "call Comming", "", {{"incomingDate", 1}}};
  // The handle is the client's own and is returned before the service has answered with an id, so
  // the two numbers are compared only through the server's lists.
  const auto withdrawn = notifications->presentLocalNotificationNow(ring);
  notifications->presentLocalNotificationNow(ring);
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 2; }));
  // Withdrawn at once: closed as soon as the service has named it.
  notifications->cancelLocalNotification(notifications->presentLocalNotificationNow(ring));
  ASSERT_TRUE(waitUntil([&] { return server.closed().size() == 1; }));
  // Closing needs the service's id, so the third entry must already be in the shown list when its
  // close arrives.
  EXPECT_EQ(server.closed()[0], server.shown()[2].id);

  notifications->cancelLocalNotification(withdrawn);
  ASSERT_TRUE(waitUntil([&] { return server.closed().size() == 2; }));
  EXPECT_EQ(server.closed()[1], server.shown()[0].id);

  const uint closedByUser = server.shown()[1].id;
  // Reason 2 in the notification specification means that the user dismissed it.
  sendSignal(service->connection(), "NotificationClosed", {closedByUser, uint(2)});
  sendSignal(service->connection(), "ActionInvoked", {closedByUser, "default"});
  sendSignal(service->connection(), "ActionInvoked", {server.shown()[0].id, "default"});
  // The closing signal, then the clicks, arrive in order; a marker notification shows that
  // all of them were handled.
  notifications->presentLocalNotificationNow(ring);
  // Three notifications were shown before, so the fourth is the marker.
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 4; }));
  EXPECT_TRUE(recorder->events.empty());
}

// Hears the launcher count the app sends, as a dock would.
class Launcher : public QObject {
  Q_OBJECT

 public:
  // The updates are kept in order of arrival, because the test tells the first from the second by
  // position.
  std::vector<std::pair<QString, QVariantMap>> updates;

 public slots:
  void update(const QString& app, const QVariantMap& properties) {
    updates.emplace_back(app, properties);
  }
};

TEST_F(FreedesktopNotificationsTest, TheIconsNumberGoesToTheLauncherAndZeroHidesIt) {
  Launcher launcher;
  QDBusConnection dock = bus.connect("dock");
  // The empty service name accepts the signal from any sender, as a dock doesn't know which
  // applications will send it. Connecting comes before the first badge, since a signal sent
  // earlier would not be repeated.
  ASSERT_TRUE(dock.connect({}, FreedesktopNotifications::kLauncherEntryPath,
                           FreedesktopNotifications::kLauncherEntryInterface, "Update", &launcher,
                           SLOT(update(QString, QVariantMap))));
  // The first number comes out of a remote payload and the second from a direct call; both must
  // take the same way to the launcher. So 4 gives a visible count of 4, and 0 gives a count of 0
  // that is hidden.
  notifications->showRemoteNotification({{"aps", QVariantMap{{"badge", 4}}}});
  notifications->setApplicationIconBadgeNumber(0);
  ASSERT_TRUE(waitUntil([&] { return launcher.updates.size() == 2; }));
  for (const auto& [app, properties] : launcher.updates)
    EXPECT_EQ(app, FreedesktopNotifications::kLauncherEntryApp);
  EXPECT_EQ(launcher.updates[0].second,
            (QVariantMap{{"count", qint64(4)}, {"count-visible", true}}));
  EXPECT_EQ(launcher.updates[1].second,
            (QVariantMap{{"count", qint64(0)}, {"count-visible", false}}));
}

TEST_F(FreedesktopNotificationsTest, WithoutAServiceNothingIsShownAndTheAppIsTold) {
  // With the fake service gone nobody answers Notify, so the client has to report the failure
  // itself.
  service.reset();
  std::vector<std::string> lines;
  std::mutex linesMutex;
  // The sink writes to locals of this test, and the lock lets it run on whichever thread logs the
  // line.
  platform::setLogSink([&](const std::string& line) {
    const std::lock_guard lock(linesMutex);
    lines.push_back(line);
  });
  const auto handle = notifications->presentLocalNotificationNow({"t", "b", "", {}});
  // The result is kept and checked later, so that a timeout can't leave the test while the sink
  // still refers to its locals.
  const bool logged = waitUntil([&] {
    const std::lock_guard lock(linesMutex);
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("notifications: not shown");
    });
  });
  platform::setLogSink(nullptr);
  EXPECT_TRUE(logged);
  EXPECT_TRUE(server.shown().empty());
  // Withdrawing a notification that was never shown must be harmless and must not reach the
  // delegate.
  notifications->cancelLocalNotification(handle);
  EXPECT_TRUE(recorder->events.empty());
}

}  // namespace

#include "freedesktop_notifications_test.moc"

/*
 * Checks how the window, its screen and the notifications follow a turn of the device, and what
 * makes the application announce that it will resign active. The `Rotation` tests collect
 * notifications and size changes in one list, so that their order can be compared as well as their
 * content. Orientation and the rotation permission are shared by the whole process, so each of
 * these tests must put them back. The resign tests count notifications while windows are minimised
 * or a screen saver signal crosses a private D-Bus daemon.
 */
#include "platform/ui/device_orientation.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include "platform/application.h"
#include "platform/notification_center.h"
#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen_lock_watcher.h"
#include "platform/ui/window.h"

using platform::testing::waitUntil;
using ui::DeviceOrientation;

namespace {

// A screen that writes the size transitions it is told of to the shared event list.
class SizedScreen : public ui::ViewController {
 public:
  explicit SizedScreen(QStringList* events) : events_(events) {}
  void viewWillTransitionToSize(const QSize& size) override {
    events_->append(QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()));
  }

 private:
  // Borrowed from the fixture, so the list has to outlive the screen.
  QStringList* events_;
};

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(std::make_shared<ui::NavigationController>(screen));
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {DeviceOrientation::kWillChangeStatusBarOrientationNotification,
                             DeviceOrientation::kDidChangeStatusBarOrientationNotification}) {
      // Compares addresses, not text, which works because the loop runs over these same constants.
      const bool will = name == DeviceOrientation::kWillChangeStatusBarOrientationNotification;
      // `will` is captured by value because the loop variable is gone when the notification comes;
      // `this` is also the key by which `TearDown` removes both observers.
      center.addObserver(this, name, [this, will](const platform::Notification& note) {
        events.append(
            QStringLiteral("%1 %2")
                .arg(will ? "will" : "did")
                .arg(note.userInfo.value(DeviceOrientation::kStatusBarOrientationUserInfoKey)
                         .toInt()));
      });
    }
  }
  // The observers go first, as they capture the fixture. Rotation must be allowed before the turn
  // to portrait, or only the device would turn and the status bar would stay in landscape for the
  // next test.
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::Application::shared().setAllowRotation(true);
    DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
    platform::Application::shared().setAllowRotation(false);
  }

  // Declared before `window` and `screen` so that it is destroyed after them: the screen keeps a
  // pointer to it.
  QStringList events;
  ui::Window window;
  std::shared_ptr<SizedScreen> screen = std::make_shared<SizedScreen>(&events);
};

TEST_F(Rotation, TheMaskFollowsAllowRotation) {
  auto& app = platform::Application::shared();
  app.setAllowRotation(true);
  // 26 is 2 + 8 + 16, the bits 1, 3 and 4, which are the numbers the turn events below carry for
  // portrait, landscape right and landscape left. Forbidding rotation leaves only the portrait
  // bit, 2.
  EXPECT_EQ(app.supportedInterfaceOrientations(), 26);
  app.setAllowRotation(false);
  EXPECT_EQ(app.supportedInterfaceOrientations(), 2);
}

TEST_F(Rotation, AnAcceptedTurnPostsWillResizesThenPostsDid) {
  platform::Application::shared().setAllowRotation(true);
  struct Turn {
    ui::InterfaceOrientation to;
    QSize size;
    QStringList events;
  };
  // The rows build on each other, each turn starting where the last one ended. "will" carries the
  // new orientation and "did" the one just left, so going from 4 to 3 gives "will 3", "did 4".
  // That turn keeps 667x375 and so reports no size. Upside down is refused, which is why the last
  // turn still leaves 3.
  const Turn turns[] = {
      {ui::InterfaceOrientationLandscapeLeft, {667, 375}, {"will 4", "size 667x375", "did 1"}},
      {ui::InterfaceOrientationLandscapeRight, {667, 375}, {"will 3", "did 4"}},
      {ui::InterfaceOrientationPortraitUpsideDown, {667, 375}, {}},
      {ui::InterfaceOrientationPortrait, {375, 667}, {"will 1", "size 375x667", "did 3"}},
  };
  for (const auto& turn : turns) {
    events.clear();
    DeviceOrientation::setOrientation(turn.to);
    EXPECT_EQ(events, turn.events) << "to " << turn.to;
    EXPECT_EQ(window.size(), turn.size) << "to " << turn.to;
    EXPECT_EQ(screen->size().width(), turn.size.width()) << "the screen follows the window";
  }
  EXPECT_EQ(DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationPortrait);
}

TEST_F(Rotation, WhileRotationIsForbiddenOnlyTheDeviceTurnsUntilAskedAgain) {
  platform::Application::shared().setAllowRotation(false);
  DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(window.size(), QSize(375, 667));
  // The device's orientation and the status bar's are separate states: the first has moved
  // although the window has not.
  EXPECT_EQ(DeviceOrientation::orientation(), ui::InterfaceOrientationLandscapeLeft);

  platform::Application::shared().setAllowRotation(true);
  EXPECT_TRUE(events.isEmpty()) << "allowing alone turns nothing";
  DeviceOrientation::attemptRotationToDeviceOrientation();
  EXPECT_EQ(events, QStringList({"will 4", "size 667x375", "did 1"}));

  events.clear();
  platform::Application::shared().setAllowRotation(false);
  // Setting the status bar directly turns the window even while rotation is forbidden, unlike
  // `setOrientation` above.
  DeviceOrientation::setStatusBarOrientation(ui::InterfaceOrientationPortrait);
  EXPECT_EQ(events, QStringList({"will 1", "size 375x667", "did 4"})) << "forced portrait";
}

TEST_F(Rotation, CtrlArrowKeysTurnTheDevice) {
  platform::Application::shared().setAllowRotation(true);
  window.activateWindow();
  // Activation is asynchronous, so the keys wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationLandscapeRight);
  QTest::keyClick(&window, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationPortrait);
}

// Counts resign notifications from construction to destruction. Its own address is the observer
// key and is captured by the callback, so an instance must stay where it was made.
struct ResignCount {
  ResignCount() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Application::kWillResignActiveNotification,
        [this](const platform::Notification&) { ++count; });
  }
  ~ResignCount() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  int count = 0;
};

TEST(WillResignActive, MinimisingTheKeyWindowResignsAFocusChangeDoesNot) {
  ui::Window window;
  window.makeKeyAndVisible();
  ResignCount resigned;
  ui::Window other;
  other.show();
  other.activateWindow();
  // `other` was shown but not made key, so minimising it must not count.
  other.showMinimized();
  EXPECT_EQ(resigned.count, 0) << "another window, and the focus moving to it";
  window.showMinimized();
  EXPECT_TRUE(waitUntil([&] { return resigned.count == 1; }, 5000));
  window.showNormal();
  // Restoring the window adds no second notification.
  EXPECT_EQ(resigned.count, 1);
}

TEST(WillResignActive, TheSessionsScreenSaverTurningOnResigns) {
  QProcess bus;
  platform::testing::endWithThisProcess(bus);
  // `--nofork` keeps the daemon a direct child, so that `terminate` below reaches it;
  // `--print-address` writes the address that is read next.
  bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                            QStringLiteral("--print-address")});
  ASSERT_TRUE(bus.waitForReadyRead(10000)) << "dbus-daemon did not start";
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  // Two separate connections make the signal really cross the bus, from `saver` to `watched`.
  auto watched = QDBusConnection::connectToBus(address, QStringLiteral("watched"));
  auto saver = QDBusConnection::connectToBus(address, QStringLiteral("saver"));
  ASSERT_TRUE(watched.isConnected() && saver.isConnected());
  {
    // The inner block ends the watcher and the counter before the connections are taken down.
    ui::ScreenLockWatcher watcher(watched);
    ResignCount resigned;
    auto send = [&](const char* member, QVariantList arguments) {
      auto message = QDBusMessage::createSignal(ui::ScreenLockWatcher::kPath,
                                                ui::ScreenLockWatcher::kInterface, member);
      message.setArguments(arguments);
      saver.send(message);
    };
    // Signals of one sender arrive in order: once the marker is in, so is what came before.
    QPointer<QObject> marker = new QObject;
    // The empty service name accepts the signal from any sender. Its arrival deletes the marker
    // object, which turns the `QPointer` null and ends the wait below.
    watched.connect(QString(), ui::ScreenLockWatcher::kPath, ui::ScreenLockWatcher::kInterface,
                    QStringLiteral("Marker"), marker, SLOT(deleteLater()));
    // Match rules reach the bus from Qt's D-Bus thread, later than `connect` returns: signals
    // sent before are lost, so both go again until the marker is in.
    ASSERT_TRUE(waitUntil(
        [&] {
          if (marker.isNull()) return true;
          // Goes before the marker, whose arrival vouches only for what was sent ahead of it.
          // Repeats do no harm, since a `false` must not count however often it comes.
          send(ui::ScreenLockWatcher::kSignal, {false});
          send("Marker", {});
          return false;
        },
        10000));
    EXPECT_EQ(resigned.count, 0) << "the screen saver going off";
    // Once is enough here, as the marker has shown that signals get through.
    send(ui::ScreenLockWatcher::kSignal, {true});
    EXPECT_TRUE(waitUntil([&] { return resigned.count == 1; }, 10000));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("watched"));
  QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
  bus.terminate();
  // Without this wait the `QProcess` destructor could find the daemon still running and kill it.
  bus.waitForFinished();
}

}  // namespace

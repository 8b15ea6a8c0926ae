/*
 * Drives real windows, a tray icon and a private session bus and checks the state AppLifecycle
 * reports along with the notifications it posts. The fixture shows a window, waits until the app
 * is active and empties the record, so a test starts from a known state. A test then causes a
 * change and waits in settled() until state and record both match. The expected lists build up
 * until take() empties the record.
 */
#include "platform/app_lifecycle.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>
#include <QProcess>

#include "platform/application.h"
#include "platform/notification_center.h"
#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"
#include "platform/ui/screen_lock_watcher.h"
#include "platform/ui/tray_icon.h"
#include "platform/ui/window.h"

namespace {

using platform::AppLifecycle;
using platform::testing::waitUntil;

// The life cycle's notifications in the order they came, by a short name.
struct Transitions {
  // The observer copies the short name, as the table it comes from is gone when a notification
  // arrives. Registration happens on construction, so the fixture also records what SetUp causes
  // and has to clear it.
  Transitions() {
    const std::pair<const char*, QString> names[] = {
        {platform::Application::kWillResignActiveNotification, "resign"},
        {AppLifecycle::kDidEnterBackgroundNotification, "background"},
        {AppLifecycle::kWillEnterForegroundNotification, "foreground"},
        {platform::Application::kDidBecomeActiveNotification, "active"}};
    for (const auto& [name, shortName] : names) {
      platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this, shortName](const platform::Notification&) { seen << shortName; });
    }
  }
  // The observers hold this object's address, so they are removed before the list they write to is
  // destroyed.
  ~Transitions() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  QStringList take() { return std::exchange(seen, {}); }
  QStringList seen;
};

// A session bus of the test's own, where it plays the screen saver.
class ScreenSaverBus {
 public:
  // The daemon prints its address as its first line, and both connections are made to that
  // address. If nothing comes within ten seconds the connections stay unconnected, and isRunning()
  // tells the test so.
  ScreenSaverBus() {
    platform::testing::endWithThisProcess(daemon_);
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!daemon_.waitForReadyRead(10000)) return;
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Qt keeps connections by name, so two names give two separate connections and a signal really
    // travels through the daemon from one to the other.
    watched_ = QDBusConnection::connectToBus(address, "lifecycle-watched");
    saver_ = QDBusConnection::connectToBus(address, "lifecycle-saver");
  }
  ~ScreenSaverBus() {
    QDBusConnection::disconnectFromBus("lifecycle-watched");
    QDBusConnection::disconnectFromBus("lifecycle-saver");
    daemon_.terminate();
    // A QProcess destroyed while its program still runs kills it with a warning, so the end is
    // waited for here.
    daemon_.waitForFinished();
  }
  bool isRunning() const { return watched_.isConnected() && saver_.isConnected(); }
  QDBusConnection watched() const { return watched_; }
  void setActive(bool active) { send(ui::ScreenLockWatcher::kSignal, {active}); }
  // Whether what was sent so far has reached the watched side: one sender's signals arrive in
  // order, so a marker sent last arrives last.
  bool delivered() {
    // The signal is wired to deleteLater(), so its arrival deletes the marker and the QPointer
    // turns null. That needs no receiver class with a slot of its own.
    QPointer<QObject> marker = new QObject;
    watched_.connect(QString(), ui::ScreenLockWatcher::kPath, ui::ScreenLockWatcher::kInterface,
                     "Marker", marker, SLOT(deleteLater()));
    // A call on the same connection returns once the bus has taken the match rule before it.
    watched_.interface()->isServiceRegistered("org.example.None");
    send("Marker", {});
    return waitUntil([&] { return marker.isNull(); });
  }

 private:
  void send(const char* member, const QVariantList& arguments) {
    auto signal = QDBusMessage::createSignal(ui::ScreenLockWatcher::kPath,
                                             ui::ScreenLockWatcher::kInterface, member);
    signal.setArguments(arguments);
    saver_.send(signal);
  }

  QProcess daemon_;
  QDBusConnection watched_{QString()};
  QDBusConnection saver_{QString()};
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.makeKeyAndVisible();
    // Activation comes through the event loop some time after the window is shown. Without this
    // wait its notifications could land in the middle of a test's own list.
    ASSERT_TRUE(waitUntil([] { return AppLifecycle::shared().isActive(); }));
    transitions_.take();
  }
  // Compares the whole record, so a missing, extra or misordered notification makes the wait run
  // out and return false. It does not empty the record; callers use take() between steps.
  bool settled(AppLifecycle::State state, const QStringList& expected) {
    return waitUntil([&] {
      return AppLifecycle::shared().applicationState() == state && transitions_.seen == expected;
    });
  }

  // Declared before the transitions and so destroyed after them: the observers are already gone
  // when the window goes down.
  ui::Window window_;
  Transitions transitions_;
};

TEST_F(Lifecycle, FocusMovingToAnotherWindowKeepsTheAppActive) {
  ui::Window other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));
  // Minimising the window that has the focus is the hard case, since for a moment the app may have
  // no active window.
  other.showMinimized();
  ASSERT_TRUE(waitUntil([&] { return other.isMinimized(); }));
  window_.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window_.isActiveWindow(); }));
  other.hide();
  EXPECT_TRUE(AppLifecycle::shared().isActive());
  // No will-resign-active: a running live view, which leaves on it, keeps running.
  EXPECT_EQ(transitions_.seen, QStringList());
}

TEST_F(Lifecycle, LeavingTheUsersSightGoesToTheBackgroundComingBackMakesItActive) {
  ScreenSaverBus bus;
  ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
  ui::ScreenLockWatcher watcher(bus.watched());
  // Unlocking the screen over a hidden window leaves the app in the background.
  window_.hide();
  bus.setActive(true);
  // Two reasons to be out of sight, the hidden window and the locked screen, still give one pair
  // of notifications.
  ASSERT_TRUE(settled(AppLifecycle::State::Background, {"resign", "background"}));
  bus.setActive(false);
  // The unlock must change nothing, and a check for no change would pass too early if the signal
  // were still on its way. The marker proves it has arrived.
  ASSERT_TRUE(bus.delivered());
  EXPECT_EQ(AppLifecycle::shared().applicationState(), AppLifecycle::State::Background);
  window_.show();
  // The record was not emptied since the hide, so the first pair is still at its front.
  ASSERT_TRUE(
      settled(AppLifecycle::State::Active, {"resign", "background", "foreground", "active"}));
  transitions_.take();

  struct Way {
    const char* name;
    std::function<void()> leave;
    std::function<void()> back;
  };
  const Way ways[] = {
      {"hide", [&] { window_.hide(); }, [&] { window_.show(); }},
      {"screen lock", [&] { bus.setActive(true); }, [&] { bus.setActive(false); }},
      // Last: the offscreen platform minimises a window again when it is next shown.
      {"minimise", [&] { window_.showMinimized(); }, [&] { window_.showNormal(); }},
  };
  // Every round starts active with an empty record and ends the same way, which is why the
  // expected lists hold one direction each.
  for (const auto& way : ways) {
    way.leave();
    EXPECT_TRUE(settled(AppLifecycle::State::Background, {"resign", "background"}))
        << way.name << ": " << transitions_.seen.join(',').toStdString();
    transitions_.take();
    way.back();
    EXPECT_TRUE(settled(AppLifecycle::State::Active, {"foreground", "active"}))
        << way.name << ": " << transitions_.seen.join(',').toStdString();
    transitions_.take();
  }
}

TEST_F(Lifecycle, WithATrayClosingTheWindowHidesItAndOpenBringsItBack) {
  ui::TrayIcon tray(&window_, true);
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  // close() returns false when the window's close event is not accepted, so the window object
  // stays usable for the open action.
  EXPECT_FALSE(window_.close()) << "the close is turned into a hide";
  EXPECT_TRUE(settled(AppLifecycle::State::Background, {"resign", "background"}));
  EXPECT_FALSE(window_.isVisible());
  transitions_.take();
  tray.openAction()->trigger();
  EXPECT_TRUE(settled(AppLifecycle::State::Active, {"foreground", "active"}));
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(Lifecycle, WithoutATrayClosingTheWindowClosesIt) {
  ui::TrayIcon tray(&window_, false);
  // This flag belongs to the whole QApplication, so the check would also fail if a tray from an
  // earlier test in the same process had left it false and this one did not set it.
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
}

}  // namespace

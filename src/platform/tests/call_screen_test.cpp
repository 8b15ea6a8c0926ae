#include "platform/call_screen.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <atomic>
#include <mutex>

#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/freedesktop_notifications.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "private_bus.h"

using platform::Call;
using platform::CallAction;
using platform::CallEndedReason;
using platform::CallUpdate;
using platform::DesktopCallScreen;
using platform::FakeCallScreen;
using platform::FakeUserNotifications;
using platform::testing::waitUntil;

namespace {

// Records what the provider's delegate hears, and on which side of the main thread.
class Provider : public platform::CallProviderDelegate {
 public:
  void performAnswerCallAction(const CallAction& action) override {
    record("answer", action);
    if (fulfilAnswers) {
      action.fulfill();
    } else {
      action.fail();
    }
  }
  void performEndCallAction(const CallAction& action) override {
    record("end", action);
    action.fulfill();
  }
  void didActivateAudioSession() override { record("audio on", {}); }
  void didDeactivateAudioSession() override { record("audio off", {}); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool offMainOnly() const { return offMainOnly_; }
  std::atomic<bool> fulfilAnswers = true;

 private:
  void record(const std::string& what, std::optional<CallAction> action) {
    std::lock_guard lock(mutex_);
    if (platform::MainQueue::isMain()) offMainOnly_ = false;
    events_.push_back(action ? what + " " + action->callUUID().toString().toStdString() : what);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  bool offMainOnly_ = true;
};

class Observer : public platform::CallObserverDelegate {
 public:
  void callChanged(const Call& call) override {
    EXPECT_TRUE(platform::MainQueue::isMain());
    changes.push_back(call);
  }
  std::vector<Call> changes;
};

std::string text(const QUuid& uuid) { return uuid.toString().toStdString(); }

template <class Screen>
struct Stage {
  explicit Stage(std::shared_ptr<Screen> s = std::make_shared<Screen>()) : screen(std::move(s)) {
    screen->setDelegate(provider);
    screen->setObserver(observer);
  }

  // Reports a call and waits for the answer; returns the error.
  QString report(const QUuid& uuid, const QString& caller = "Front door") {
    std::optional<QString> result;
    std::mutex m;
    screen->reportNewIncomingCall(
        uuid, {platform::CallProviderConfiguration::PhoneNumber, caller, false, caller},
        [&](const QString& error) {
          EXPECT_FALSE(platform::MainQueue::isMain());
          std::lock_guard lock(m);
          result = error;
        });
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard lock(m);
      return result.has_value();
    }));
    EXPECT_TRUE(platform::testing::drainMainQueue());
    return result.value_or("no answer");
  }

  bool waitForEvents(size_t count) {
    return waitUntil([&] { return provider->events().size() >= count; }) &&
           platform::testing::drainMainQueue();
  }

  std::shared_ptr<Screen> screen;
  std::shared_ptr<Provider> provider = std::make_shared<Provider>();
  std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

TEST(CallScreen, RingsOneCallPerUuidAndAnEndedReportLeavesTheScreen) {
  Stage<FakeCallScreen> stage;
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  EXPECT_EQ(stage.report(a), "");
  EXPECT_NE(stage.report(a), "") << "a held UUID is refused";
  EXPECT_NE(stage.report(QUuid()), "");
  EXPECT_EQ(stage.report(b), "");
  EXPECT_EQ(stage.screen->ringing(), (std::vector<QUuid>{a, b}));

  stage.screen->reportCallEnded(a, CallEndedReason::Unanswered);
  ASSERT_TRUE(waitUntil([&] { return stage.screen->ringing().size() == 1; }));
  const Call last = stage.observer->changes.back();
  EXPECT_EQ(last.uuid, a);
  EXPECT_TRUE(last.hasEnded);
  EXPECT_FALSE(last.hasConnected);
  EXPECT_TRUE(stage.provider->events().empty()) << "an ended report asks for no action";
  EXPECT_EQ(stage.report(a), "") << "an ended call's UUID is free again";

  stage.screen->refuseReports(1);
  EXPECT_NE(stage.report(QUuid::createUuid()), "");
  EXPECT_EQ(stage.screen->reports().size(), 3u);
}

TEST(CallScreen, AnswersAndEndsReachTheDelegateOnTheCallQueueAndChangesTheObserverOnMain) {
  Stage<FakeCallScreen> stage;
  const QUuid a = QUuid::createUuid();
  ASSERT_EQ(stage.report(a), "");
  stage.screen->userAnswer(a);
  ASSERT_TRUE(stage.waitForEvents(2));
  EXPECT_EQ(stage.provider->events(), (std::vector<std::string>{"answer " + text(a), "audio on"}));
  EXPECT_TRUE(stage.screen->ringing().empty());
  EXPECT_TRUE(stage.observer->changes.back().hasConnected);
  EXPECT_FALSE(stage.observer->changes.back().hasEnded);

  stage.screen->userAnswer(a);  // no longer ringing
  QString outcome = "none";
  stage.screen->requestEndCallTransaction(a, [&](const QString& error) {
    EXPECT_TRUE(platform::MainQueue::isMain());
    outcome = error;
  });
  ASSERT_TRUE(stage.waitForEvents(4));
  ASSERT_TRUE(waitUntil([&] { return outcome != "none"; }));
  EXPECT_EQ(outcome, "");
  EXPECT_EQ(stage.provider->events(), (std::vector<std::string>{"answer " + text(a), "audio on",
                                                                "end " + text(a), "audio off"}));
  EXPECT_TRUE(stage.observer->changes.back().hasEnded);
  EXPECT_TRUE(stage.observer->changes.back().hasConnected);

  outcome = "none";
  stage.screen->requestEndCallTransaction(a, [&](const QString& error) { outcome = error; });
  ASSERT_TRUE(waitUntil([&] { return outcome != "none"; }));
  EXPECT_NE(outcome, "") << "an ended call cannot be ended again";
  EXPECT_EQ(stage.screen->endTransactions(), (std::vector<QUuid>{a, a}));

  // A declined call ends without sound; an answer the app cannot carry out ends the call.
  const QUuid b = QUuid::createUuid();
  ASSERT_EQ(stage.report(b), "");
  stage.screen->userEnd(b);
  ASSERT_TRUE(stage.waitForEvents(5));
  const QUuid c = QUuid::createUuid();
  ASSERT_EQ(stage.report(c), "");
  stage.provider->fulfilAnswers = false;
  stage.screen->userAnswer(c);
  ASSERT_TRUE(stage.waitForEvents(6));
  ASSERT_TRUE(waitUntil([&] { return stage.observer->changes.back().hasEnded; }));
  EXPECT_EQ(stage.provider->events().size(), 6u);
  EXPECT_EQ(stage.provider->events()[4], "end " + text(b));
  EXPECT_EQ(stage.provider->events()[5], "answer " + text(c));
  EXPECT_TRUE(stage.provider->offMainOnly());
}

class DesktopFaces : public ::testing::Test {
 protected:
  DesktopFaces() {
    window.makeKeyAndVisible();
    stage.screen->setConfiguration({"Porchlight", true, 1, {}, {}});
  }

  const FakeUserNotifications::Banner* banner(const QString& title) const {
    for (const auto& b : notifications->banners()) {
      if (b.title == title) return &b;
    }
    return nullptr;
  }

  ui::Window window;
  std::shared_ptr<FakeUserNotifications> notifications = std::make_shared<FakeUserNotifications>();
  Stage<DesktopCallScreen> stage{std::make_shared<DesktopCallScreen>(notifications)};
};

TEST_F(DesktopFaces, ARingingCallShowsANotificationAndAPanelAndEitherFaceActs) {
  const QUuid a = QUuid::createUuid();
  ASSERT_EQ(stage.report(a), "");
  const auto* shown = banner("Front door");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->body, "Porchlight");
  EXPECT_EQ(shown->actions, (std::vector<std::pair<QString, QString>>{{"answer", "Answer"},
                                                                      {"decline", "Decline"}}));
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
  ASSERT_TRUE(stage.waitForEvents(3));
  EXPECT_EQ(stage.provider->events()[1], "answer " + text(b));
  EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "token-7");
  EXPECT_EQ(banner("Back door"), nullptr);

  // The panel's answer withdraws the notification too.
  const QUuid c = QUuid::createUuid();
  ASSERT_EQ(stage.report(c, "Gate"), "");
  ASSERT_NE(stage.screen->panel(c), nullptr);
  QTest::mouseClick(stage.screen->panel(c)->answerButton(), Qt::LeftButton);
  ASSERT_TRUE(stage.waitForEvents(5));
  EXPECT_EQ(stage.provider->events()[3], "answer " + text(c));
  EXPECT_EQ(banner("Gate"), nullptr);
  EXPECT_TRUE(window.overlays().isEmpty());
  EXPECT_FALSE(stage.screen->isRinging());
}

// A desktop notification service that keeps what it shows.
class NotificationServer : public QDBusVirtualObject {
 public:
  struct Shown {
    uint id;
    QStringList actions;
    QVariantMap hints;
    int expireMs;
  };

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantList args = message.arguments();
    if (message.member() != "Notify" || args.size() != 8) {
      return message.member() == "CloseNotification" && connection.send(message.createReply());
    }
    const uint id = nextId_++;
    if (!connection.send(message.createReply(QVariant::fromValue(id)))) return false;
    std::lock_guard lock(mutex_);
    shown_.push_back(
        {id, args[5].toStringList(), qdbus_cast<QVariantMap>(args[6]), args[7].toInt()});
    return true;
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  uint nextId_ = 70;
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
};

TEST(CallNotification, IsCriticalNeverExpiresAndHandsBackTheChoiceWithItsToken) {
  platform::testing::PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  NotificationServer server;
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
  EXPECT_EQ(shown.actions, (QStringList{"answer", "Answer", "decline", "Decline"}));
  EXPECT_EQ(shown.hints.value("urgency").toInt(), 2);
  EXPECT_EQ(shown.expireMs, 0);

  auto signal = [&](const char* name, const QVariantList& args) {
    QDBusMessage message =
        QDBusMessage::createSignal(platform::FreedesktopNotifications::kPath,
                                   platform::FreedesktopNotifications::kInterface, name);
    message.setArguments(args);
    ASSERT_TRUE(service.connection().send(message));
  };
  signal("ActivationToken", {shown.id, "xdg-token"});
  signal("ActionInvoked", {shown.id, "answer"});
  signal("ActionInvoked", {shown.id, "decline"});  // it is gone already
  ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));
  // A marker notification shows that the second action was handled too.
  notifications.presentActionNotification({"marker", "", {}}, {});
  ASSERT_TRUE(waitUntil([&] { return server.shown().size() == 2; }));
  EXPECT_EQ(chosen, (std::vector<QString>{"answer xdg-token"}));
}

}  // namespace

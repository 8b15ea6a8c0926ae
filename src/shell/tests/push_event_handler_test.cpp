/*
 * Feeds push payloads written as JSON to a PushEventHandler and checks what the user would then
 * see. A fixture puts a navigation root in a real window, one known device in the shared registry
 * and a fake live screen behind the handler. A test calls the handler, then shown() drains the
 * main queue and flattens the presented alert to one string, which is compared with what alarm(),
 * handover() or tip() builds. Banners, the device record and the count of requests to open the
 * alarm log are checked beside it. An alert is closed before the next case, so that what is read
 * belongs to the last push.
 */
#include "shell/push_event_handler.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "devices/global_device_models_manager.h"
#include "lock_record_text.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "shell/door_lock_event_texts.h"

namespace lock_keys {

// The lock's key screen, as the dispatcher knows it: by its class name alone.
class KeysManagerController : public ui::ViewController {
  Q_OBJECT
};

}  // namespace lock_keys

namespace {

// A subclass with a class name of its own. It checks that the key screen is still recognised when
// the screen in front only inherits from KeysManagerController, where comparing the front screen's
// own name would miss it.
class EnrolKeyController : public lock_keys::KeysManagerController {
  Q_OBJECT
};

using platform::Strings;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;
using shell::PushEventHandler;

// The uid of the one record SetUp registers. A payload with another uid is about a device the
// registry does not know.
constexpr const char* kUid = "PLDEVSIMDOORLOCK0001";

// Text that does not parse as a JSON object gives an empty map rather than a failure, so a typo in
// a payload would act like a push without fields.
QVariantMap json(const QString& text) {
  return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The live screen as the device list offers it: one screen, and the banners it was asked for.
class FakeLiveScreen : public devices::LiveScreenEntry {
 public:
  // Compares by address, so just the one screen_ counts as live, and null does not.
  bool isLiveVC(const ui::ViewController* screen) const override {
    return screen && screen == screen_.get();
  }
  // Title and detail are joined by a bar, so a test can compare a whole banner as one string.
  void showTopAlertView(const QString& title, const QString& detail) override {
    banners.push_back((title + "|" + detail).toStdString());
  }
  // Hand-over banners go to a list of their own, so a test can tell which of the two calls the
  // handler made. The callback is checked to be present but is not run.
  void showHandOverTopAlert(const QString& title, const QString& detail,
                            std::function<void()> watch) override {
    handOvers.push_back((title + "|" + detail).toStdString());
    EXPECT_TRUE(watch);
  }
  // Shared, because show() hands the same object to the navigation stack while isLiveVC() goes on
  // comparing against it.
  std::shared_ptr<ui::ViewController> screen_ = std::make_shared<ui::ViewController>();
  std::vector<std::string> banners;
  std::vector<std::string> handOvers;
};

// The registry and the notification centre are shared by the whole process, so SetUp and TearDown
// must leave nothing of one test behind for the next.
class PushDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& registry = devices::GlobalDeviceModelsManager::shareManager();
    // Records left in the registry would upset the tests that expect exactly one record at their
    // end.
    registry.deleteAllDeviceModel();
    lock_ = std::make_shared<devices::DeviceModel>();
    lock_->uuid = kUid;
    lock_->name = "Front door";
    lock_->deviceAccessToken = "stored";
    registry.addDeviceModel(lock_);
    // The root must be in a visible window, as some tests click the alert's buttons with the mouse
    // and one asks the window for its topmost subview.
    window_.setRootViewController(navigation_);
    window_.makeKeyAndVisible();
    // The callback captures the fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::notifications::GotoAlarmLogViewControllerNotification,
        [this](const platform::Notification&) { ++gotoAlarmLog_; });
  }
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    closeAlert();
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
  }

  // The alert the root presents once queued work has run; null when none.
  ui::AlertController* alert() {
    // Alerts are presented from queued work, so reading the presented controller without draining
    // first could miss one. A presented controller that is not an alert also gives null, through
    // the cast.
    EXPECT_TRUE(drainMainQueue());
    return dynamic_cast<ui::AlertController*>(navigation_->presentedViewController());
  }
  // "title|message|button,button", or "" for no alert.
  std::string shown() {
    // The button titles are part of the string because they are what tells an alarm, a hand-over
    // and a tip with the same title and message apart.
    auto* a = alert();
    if (!a) return {};
    QStringList buttons;
    for (const auto& action : a->actions()) buttons << action.title;
    return (a->title() + "|" + a->message() + "|" + buttons.join(",")).toStdString();
  }
  // Dismisses without pressing a button, so no button's action runs. With no alert up it only
  // drains the queue, which lets loops call it after cases that show nothing.
  void closeAlert() {
    if (navigation_->presentedViewController()) navigation_->dismissViewController(false);
    ASSERT_TRUE(drainMainQueue());
  }
  // Pushed without animation and then drained, so the screen is in front before the next push is
  // handled.
  void show(std::shared_ptr<ui::ViewController> screen) {
    navigation_->pushViewController(std::move(screen), false);
    ASSERT_TRUE(drainMainQueue());
  }

  // The expected text of an alert with two buttons. The first title belongs to button 0, which
  // only closes, and the second to button 1, which opens the events.
  static std::string alarm(const QString& title, const QString& message) {
    return (title + "|" + message + "|" + Strings::get("ConfigViewLanguage12") + "," +
            Strings::get("DeviceViewLanguage5"))
        .toStdString();
  }
  // Differs from alarm() in the second button's title alone.
  static std::string handover(const QString& title, const QString& message) {
    return (title + "|" + message + "|" + Strings::get("ConfigViewLanguage12") + "," +
            Strings::get("TransferViewLanguage10"))
        .toStdString();
  }
  // A tip has a single button, so no comma follows the message.
  static std::string tip(const QString& title, const QString& message) {
    return (title + "|" + message + "|" + Strings::get("ConfigViewLanguage31")).toStdString();
  }

  ui::Window window_;
  std::shared_ptr<ui::NavigationController> navigation_ =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  std::shared_ptr<FakeLiveScreen> live_ = std::make_shared<FakeLiveScreen>();
  // Built from live_, which must stay declared above it, since members are initialised in the
  // order of their declaration.
  PushEventHandler handler_{live_};
  devices::DeviceModelPtr lock_;
  // How often the handler asked for the alarm log, counted by the observer SetUp adds.
  int gotoAlarmLog_ = 0;
};

// Beside the types that have a handler, the cases take their neighbours: 7, 19, 21, 99 and 101
// must show nothing, so a range check that is one too wide fails here.
TEST_F(PushDispatch, EachTypeReachesItsHandlerOrNone) {
  struct Case {
    // Pasted into the JSON unquoted, so a case can be a number, a quoted text or a boolean:
    // "\"5\"" becomes "type":"5".
    const char* type;  // as it stands in the JSON, or empty for none
    const char* expected;
  };
  const Case cases[] = {
      {"0", "alarm"},      {"1", "alarm"},
      {"2", "alarm"},      {"3", "alarm"},
      {"4", "alarm"},      {"5", "alarm"},
      {"6", "alarm"},      {"20", "tip"},
      {"100", "handover"}, {"200", ""},
      {"7", ""},           {"19", ""},
      {"21", ""},          {"99", ""},
      {"101", ""},         {"-1", ""},
      {"\"5\"", "alarm"},  {"\" 20 \"", "tip"},
      {"", "alarm"},       {"\"five\"", "alarm"},  // unreadable text reads 0, as absent does
      {"true", "alarm"},
  };
  for (const auto& c : cases) {
    // An empty type leaves the whole field out, which is not the same as sending an empty text.
    const QString typeField = *c.type ? QStringLiteral(R"("type":%1,)").arg(c.type) : QString();
    // Both values go into one arg() call, which fills them in together and does not search the
    // inserted text for further place markers.
    handler_.handlePushEvents(
        json(QStringLiteral(R"({%1"uid":"%2",)"
                            R"("aps":{"name":"Front door","message":"Ding"}})")
                 .arg(typeField, kUid)));
    const std::string kind = c.expected;
    // An expected kind of "" becomes an empty string, which is just what shown() returns when
    // there is no alert.
    const std::string expected = kind == "alarm"      ? alarm("Front door", "Ding")
                                 : kind == "tip"      ? tip("Front door", "Ding")
                                 : kind == "handover" ? handover("Front door", "Ding")
                                                      : std::string();
    EXPECT_EQ(shown(), expected) << "type " << c.type;
    closeAlert();
  }
  // Showing and dismissing alerts must not open the events; that takes a press of the button.
  EXPECT_EQ(gotoAlarmLog_, 0);
}

// A lock's push to the running app may carry no message of its own: its alarm alert then says
// what the lock's event was; a message it does carry stays the alert's.
TEST_F(PushDispatch, ALockPushWithoutAMessageShowsItsEventsText) {
  // The record's texts are read as hexadecimal: "event_type":"10" and "content":"01" match the
  // arguments 0x10 and 1, not 10 and 1.
  const struct {
    const char* name;
    const char* payload;
    QString message;
  } cases[] = {
      {"type 5, unlocked by fingerprint", R"({"type":5,"uid":"%1","other":"%2"})",
       DoorLockEventTexts::doorLockType5Message(0x10, 1)},
      {"type 6, an alarm", R"({"type":6,"uid":"%1","info":"%2"})",
       DoorLockEventTexts::doorLockType6Message(0x10, 1)},
      {"type 5 with a message of its own",
       R"({"type":5,"uid":"%1","other":"%2","aps":{"message":"Opened"}})",
       QStringLiteral("Opened")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An event without a text would make the expected message empty, and the case would then pass
    // for a handler that shows nothing of the event.
    ASSERT_FALSE(c.message.isEmpty());
    // These payloads carry no name, so the title "Front door" has to come from the registry
    // record. The second place marker is filled with the encoded record, and in the last case the
    // handler must prefer the message to it.
    handler_.handlePushEvents(json(QString(c.payload).arg(
        kUid,
        shell_testing::lockRecordText(R"({"event_type":"10","content":"01","user_id":"3"})"))));
    EXPECT_EQ(shown(), alarm("Front door", c.message));
    closeAlert();
  }
}

// The button's index doubles as the expected count: after button 0 it is still 0, after button 1
// it is 1. The order matters, since the count is not reset between the rounds.
TEST_F(PushDispatch, TheAlarmAlertsRightButtonOpensTheEventsOnceTheLeftOnlyCloses) {
  for (int button : {0, 1}) {
    handler_.handlePushEvents(json(R"({"type":1,"uid":"x","aps":{"message":"Motion"}})"));
    auto* a = alert();
    ASSERT_TRUE(a);
    // A click needs a button that is already laid out and visible, which may come later than the
    // alert's presentation.
    ASSERT_TRUE(waitUntil([&] { return a->buttonAt(button) && a->buttonAt(button)->isVisible(); }));
    platform::testing::window_mouse::click(a->buttonAt(button));
    ASSERT_TRUE(waitUntil([&] { return !navigation_->presentedViewController(); }));
    // The press may queue work of its own, so it is drained before the notifications are counted.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(gotoAlarmLog_, button) << "after button " << button;
  }
}

// The name in the push wins for the alert's title even when the device is unknown, but it is
// stored only when the uid matches the record.
TEST_F(PushDispatch, TheDeviceRecordIsNamedByThePushUnlessItCarriesNoName) {
  struct Case {
    const char* payload;
    const char* title;   // of the alert
    const char* stored;  // the registry record's name afterwards
    const char* message;
  };
  const Case cases[] = {
      {R"({"type":0,"uid":"%1","aps":{"name":"Porch","message":"Motion"}})", "Porch", "Porch",
       "Motion"},
      // Neither an absent nor an empty name blanks the name the list shows.
      {R"({"type":0,"uid":"%1","aps":{"message":"Motion"}})", "Front door", "Front door", "Motion"},
      {R"({"type":0,"uid":"%1","aps":{"name":"","message":"Motion"}})", "Front door", "Front door",
       "Motion"},
      // Fields of the wrong type read as absent.
      {R"({"type":0,"uid":"%1","aps":{"name":7,"message":["x"]}})", "Front door", "Front door", ""},
      {R"({"type":0,"uid":"%1","aps":"Porch"})", "Front door", "Front door", ""},
      {R"({"type":0,"uid":12345,"aps":{"name":"Porch","message":"Motion"}})", "Porch", "Front door",
       "Motion"},
      {R"({"type":0,"uid":"OTHERDEVICE000000001","aps":{"name":"Porch","message":"Motion"}})",
       "Porch", "Front door", "Motion"},
  };
  for (const auto& c : cases) {
    // An earlier case may have renamed the record to "Porch", which would hide a wrong fallback in
    // this one.
    lock_->name = "Front door";
    // replace() is used because some payloads have no place marker; it leaves those as they are.
    handler_.handlePushEvents(json(QString(c.payload).replace("%1", kUid)));
    EXPECT_EQ(shown(), alarm(c.title, c.message)) << c.payload;
    EXPECT_EQ(lock_->name.toStdString(), c.stored) << c.payload;
    closeAlert();
  }
  EXPECT_EQ(devices::GlobalDeviceModelsManager::shareManager().deviceModels().size(), 1u)
      << "a push about another device adds no record";
}

// The token is the part of "other" before the comma: "tok-1,ann" leaves "tok-1" on the record.
TEST_F(PushDispatch, AHandedOverLiveViewLeavesItsTokenOnTheKnownDeviceOnly) {
  handler_.handlePushEvents(json(QStringLiteral(R"({"type":100,"uid":"%1","other":"tok-1,ann",)"
                                                R"("aps":{"name":"Gate","message":"Ann shares"}})")
                                     .arg(kUid)));
  EXPECT_EQ(shown(), handover("Gate", "Ann shares"));
  EXPECT_EQ(lock_->deviceAccessToken.toStdString(), "tok-1");
  EXPECT_EQ(lock_->name.toStdString(), "Gate");
  EXPECT_FALSE(lock_->isShare) << "a known record keeps whose it is";
  closeAlert();

  // Without the cloud's message the offer still names the device.
  for (const char* other : {R"("other":"whole",)", ""}) {
    // An "other" without a comma and a missing one must both still produce the offer. Its message
    // is then the localised text with "%@" replaced by the name.
    handler_.handlePushEvents(
        json(QStringLiteral(R"({"type":100,"uid":"UNKNOWNDEVICE0000001",%1"aps":{"name":"Shed"}})")
                 .arg(other)));
    EXPECT_EQ(shown(),
              handover("Shed", Strings::get("TransferViewLanguage9").replace("%@", "Shed")));
    closeAlert();
  }
  // Neither push for the unknown device may add a record or touch the token the first push left on
  // the known one.
  EXPECT_EQ(devices::GlobalDeviceModelsManager::shareManager().deviceModels().size(), 1u);
  EXPECT_EQ(lock_->deviceAccessToken.toStdString(), "tok-1");

  // Its second button leads to the live view (through the device list, none here), never to
  // the events.
  handler_.handlePushEvents(
      json(QStringLiteral(R"({"type":100,"uid":"%1","aps":{"name":"Gate"}})").arg(kUid)));
  auto* a = alert();
  ASSERT_TRUE(a);
  ASSERT_TRUE(waitUntil([&] { return a->buttonAt(1) && a->buttonAt(1)->isVisible(); }));
  platform::testing::window_mouse::click(a->buttonAt(1));
  ASSERT_TRUE(waitUntil([&] { return !navigation_->presentedViewController(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(gotoAlarmLog_, 0);
  // With no device list to go through, the press leaves the root as the only screen on the stack.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

// Whether the live screen is in front decides between a banner and an alert for events and
// hand-overs. A tip does not depend on it.
TEST_F(PushDispatch, AnEventPushInALiveViewShowsOnlyTheBannerATipStillAnAlert) {
  show(live_->screen_);
  handler_.handlePushEvents(json(QStringLiteral(R"({"type":5,"uid":"%1",)"
                                                R"("aps":{"name":"Front door","message":"Open"}})")
                                     .arg(kUid)));
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(live_->banners, std::vector<std::string>{"Front door|Open"});

  handler_.handlePushEvents(json(R"({"type":20,"aps":{"name":"Note","message":"Update"}})"));
  EXPECT_EQ(shown(), tip("Note", "Update"));
  // Still the one banner from the event push, so the tip was not shown twice, once in each form.
  EXPECT_EQ(live_->banners.size(), 1u);
  closeAlert();

  // A hand-over's banner is one that offers the device instead of the events.
  handler_.handlePushEvents(json(QStringLiteral(R"({"type":100,"uid":"%1","other":"tok-2",)"
                                                R"("aps":{"name":"Gate","message":"Ann shares"}})")
                                     .arg(kUid)));
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(live_->handOvers, std::vector<std::string>{"Gate|Ann shares"});
  EXPECT_EQ(live_->banners.size(), 1u);
  // The token is stored even though the offer appeared as a banner and nobody answered it.
  EXPECT_EQ(lock_->deviceAccessToken.toStdString(), "tok-2");
}

TEST_F(PushDispatch, OfQuickPushesTheNewestAlertIsOnScreen) {
  // Two in one turn of the main loop, then one more over the alert already up.
  handler_.handlePushEvents(json(R"({"type":0,"aps":{"name":"A","message":"first"}})"));
  // Nothing drains the queue between this push and the one before, so both are handled before
  // either alert is read. shown() below then runs the queued work for the two together.
  handler_.handlePushEvents(json(R"({"type":20,"aps":{"name":"B","message":"second"}})"));
  EXPECT_EQ(shown(), tip("B", "second"));
  handler_.handlePushEvents(json(R"({"type":1,"aps":{"name":"C","message":"third"}})"));
  EXPECT_EQ(shown(), alarm("C", "third"));
  // Comparing with the window's topmost view catches a newer alert that is presented but lies
  // beneath an older one.
  EXPECT_EQ(window_.topmostSubview(), alert()) << "one alert on screen, the newest";
}

// Calls the door lock entry directly instead of going through handlePushEvents(). The same kind of
// event then appears as a tip with one button, not as an alarm with two.
TEST_F(PushDispatch, LaunchDoorLockPushesShowTheirTextsButNoNewKeyUnderTheKeyScreen) {
  // Event 0x12 with content 0x01 is the one the key screen suppresses, so the test first shows
  // that it does appear elsewhere.
  const QString addUser =
      shell_testing::lockRecordText(R"({"event_type":"12","content":"01","user_id":"3"})");
  const QString type5 =
      QStringLiteral(R"({"type":5,"uid":"%1","other":"%2","aps":{"name":"Front door"}})")
          .arg(kUid, addUser);
  const std::string expected =
      tip("Front door", DoorLockEventTexts::doorLockType5Message(0x12, 0x01));
  // With an empty text the first check could not tell the event's message from a missing one.
  ASSERT_FALSE(DoorLockEventTexts::doorLockType5Message(0x12, 0x01).isEmpty());

  handler_.pushTypeDoorLockEvent(json(type5), devices::DeviceEventType::DoorLock);
  EXPECT_EQ(shown(), expected) << "another screen in front";
  closeAlert();

  // The exact class and a subclass of it must both suppress the event.
  for (auto keys : std::vector<std::shared_ptr<ui::ViewController>>{
           std::make_shared<lock_keys::KeysManagerController>(),
           std::make_shared<EnrolKeyController>()}) {
    show(keys);
    handler_.pushTypeDoorLockEvent(json(type5), devices::DeviceEventType::DoorLock);
    EXPECT_EQ(shown(), "") << keys->metaObject()->className();
    // Other events still show there.
    handler_.pushTypeDoorLockEvent(
        json(
            QStringLiteral(R"({"uid":"%1","other":"%2","aps":{"name":"Front door"}})")
                .arg(kUid, shell_testing::lockRecordText(R"({"event_type":"11","content":"00"})"))),
        devices::DeviceEventType::DoorLock);
    // Event 0x11 has no text when it comes in "other". The alert still appears, which shows that
    // the key screen blocks one event rather than the whole type.
    EXPECT_EQ(shown(), tip("Front door", "")) << "a code without text shows an empty message";
    closeAlert();
    // Takes the key screen off again, so the next round's screen is pushed onto the bare root.
    navigation_->popViewController(false);
  }

  // Type 6 reads "info", with no exception for the key screen.
  show(std::make_shared<lock_keys::KeysManagerController>());
  // The same 0x11 record that had no text in "other" has one when it is sent in "info" as
  // DoorLockInfo, so the event type passed here selects both the field and the table of texts.
  handler_.pushTypeDoorLockEvent(
      json(QStringLiteral(R"({"uid":"%1","info":"%2","aps":{"name":"Front door"}})")
               .arg(kUid, shell_testing::lockRecordText(R"({"event_type":"11","content":"00"})"))),
      devices::DeviceEventType::DoorLockInfo);
  EXPECT_EQ(shown(), tip("Front door", Strings::get("HistoryViewLanguage68")));
}

}  // namespace

#include "push_event_handler_test.moc"

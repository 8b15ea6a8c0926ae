/*
 * Drives the rename screen against a simulated cloud and checks three places after a save: the
 * request the cloud received, the tip and navigation the user sees, and the name kept in the
 * device model. A test opens the screen above the list, fills the name field and saves. A rename
 * that succeeds brings the list back on top; one that fails leaves the screen open. The settings
 * world is shared between tests, so requests are told apart by a count taken before the save, and
 * TearDown takes back injected failures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/strings.h"
#include "platform/testing/keyboard.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "settings/device_name_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;

// setFailure and setDropped take these patterns with the braces in them, while lastPut compares
// the filled-in path, such as /v1/api/user/device/3000000000.
constexpr const char* kOwnRoute = "/v1/api/user/device/{device_id}";
constexpr const char* kShareRoute = "/v1/api/device/share/name/{uid}";

class DeviceName : public ScreenTest {
 protected:
  // The cloud and the accounts outlive a test, so a failure left set here would break the renames
  // of the next one. Two tests also call this by hand between their cases, followed by SetUp, so
  // it has to work more than once per test.
  void TearDown() override {
    auto& cloud = settingsWorld().cloud();
    for (const char* route : {kOwnRoute, kShareRoute}) {
      cloud.setFailure("PUT", route, 0);
      cloud.setDropped("PUT", route, false);
    }
    settingsWorld().accounts().setRejectTokens(false);
    ScreenTest::TearDown();
  }

  // Sets the model before the push, so the view loads with its device known. Waiting for the view
  // lets callers use the fields straight away. The check is an EXPECT because gtest's ASSERT
  // macros need a function that returns void.
  std::shared_ptr<DeviceNameViewController> open(const devices::DeviceModelPtr& model) {
    auto screen = std::make_shared<DeviceNameViewController>();
    screen->setDevModel(model);
    nav_->pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }
  // The own device with a record id past 31 bits, made once.
  devices::DeviceModelPtr ownDevice() {
    // A static initialiser runs once per process, so later calls, also those after a new SetUp, do
    // not add a second record with the same uid.
    static const bool added = [] {
      const int64_t demo =
          settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
      // The id is above 2147483647, the largest signed 32-bit value. Cut to 32 bits it would
      // become -1294967296, and the PUT path the tests wait for would not match.
      settingsWorld().cloudDevices().add(
          {.id = 3000000000, .ownerId = demo, .uid = kOwnUid, .name = "Shed"});
      return true;
    }();
    EXPECT_TRUE(added);
    return deviceModelFor(kOwnUid);
  }
  // The body of the last PUT to `path`, once it has arrived.
  std::optional<std::string> lastPut(const std::string& path, size_t before) {
    std::optional<std::string> body;
    // The result of the wait is not used: after a time-out the body is still empty, and the
    // caller's own check on the optional reports it.
    waitUntil([&] {
      // A local copy taken anew in each round, so the indexes stay valid while further requests
      // arrive.
      const auto seen = settingsWorld().cloud().requests();
      // The comparison happens before the decrement, so with 5 requests and before = 3 the loop
      // looks at 4 and 3, and the unsigned index cannot wrap even when before is 0.
      for (size_t i = seen.size(); i-- > before;)
        if (seen[i].method == "PUT" && seen[i].path == path) body = seen[i].body;
      return body.has_value();
    });
    return body;
  }
  // Taken just before a save, the count serves two ends: it tells lastPut where to start, and an
  // unchanged count shows that nothing was sent.
  size_t requestCount() const { return settingsWorld().cloud().requests().size(); }

  static constexpr const char* kOwnUid = "PLSETTINGSRENAME0001";
};

TEST_F(DeviceName, TypedCharactersPassOneWordCharacterOrSpaceAtATime) {
  auto screen = open(deviceModelFor(devsim::CloudDevices::kSecondDoorbell));
  // The replacement is the text about to go in. An empty one is a deletion and has to pass, or the
  // name could not be shortened. Two spaces or "abc" fail because they are longer than one
  // character, and the emoji is not a word character although it looks like one sign.
  const struct {
    QString replacement;
    bool allowed;
  } cases[] = {
      {"a", true},    {"7", true},   {"_", true},    {QString::fromUtf8("中"), true},
      {"", true},     {" ", true},   {"-", false},   {".", false},
      {"\t", false},  {"  ", false}, {"a b", false}, {QString::fromUtf8("😀"), false},
      {"abc", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen->shouldChangeCharactersInRange(screen->nameTF(), 0, 0, c.replacement),
              c.allowed)
        << c.replacement.toStdString();

  // Typed on the keyboard, a name keeps its spaces and loses only what the filter refuses.
  const struct {
    const char* typed;
    QString shown;
  } typing[] = {{"Porch door", "Porch door"}, {"Back-door 2", "Backdoor 2"}};
  for (const auto& t : typing) {
    screen->nameTF()->setText({});
    // keyClicks sends one key event per character, so the filter sees them singly: in "Back-door
    // 2" the hyphen is refused alone and the characters around it still go in.
    QTest::keyClicks(screen->nameTF(), t.typed);
    EXPECT_EQ(screen->nameTF()->text(), t.shown) << t.typed;
  }
  // The id field is not the name field: the filter leaves it alone.
  EXPECT_TRUE(screen->shouldChangeCharactersInRange(screen->idTF(), 0, 0, "a b"));
  // The id field shows the uid for reading and cannot be edited.
  EXPECT_FALSE(screen->idTF()->isEnabled());
  EXPECT_EQ(screen->idTF()->text(), devsim::CloudDevices::kSecondDoorbell);
}

TEST_F(DeviceName, LengthIsCountedInUtf16UnitsAndAnEmptyNameDoesNothing) {
  auto screen = open(ownDevice());
  const QString emoji = QString::fromUtf8("😀");  // two units
  const struct {
    QString name;
    bool sent;
  } cases[] = {
      {QString(31, 'a') + emoji, false},  // 32 characters, 33 units
      {QString(30, 'a') + emoji, true},   // 32 units
      {"", false},
  };
  for (const auto& c : cases) {
    const size_t before = requestCount();
    // setText does not pass through the typing filter, which would refuse the emoji, so this is
    // how such a name gets into the field at all.
    screen->nameTF()->setText(c.name);
    screen->clickSaveButton();
    // Checked without waiting, because a save that is sent starts the indicator within the click,
    // and a refused one must not start it.
    EXPECT_EQ(screen->indicatorView()->isAnimating(), c.sent) << c.name.size();
    if (c.sent) {
      const auto body = lastPut("/v1/api/user/device/3000000000", before);
      ASSERT_TRUE(body);
      EXPECT_NE(body->find((QString(30, 'a') + emoji).toStdString()), std::string::npos);
      ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
      // The successful save has closed the screen, so the next case needs a new one.
      screen = open(ownDevice());
    } else if (!c.name.isEmpty()) {
      EXPECT_TRUE(waitUntil(
          [&] { return topTip() == Strings::get("ModifyDevNameLanguage8").replace("%d", "32"); }));
      // The empty name comes next and expects no tip, so this one has to be gone first.
      dismissTips();
    } else {
      // Work already queued on the main thread runs first, so a tip posted by the click would be
      // on show when the check for none is made.
      ASSERT_TRUE(platform::testing::drainMainQueue());
      EXPECT_EQ(topTip(), std::nullopt);
    }
  }
}

TEST_F(DeviceName, KeyboardAloneRenamesAndEscapeLeavesWithoutSaving) {
  // Key events and Tab focus need an active window, so this comes before the first key.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const platform::testing::Keyboard keys(window_.get());
  auto own = ownDevice();
  auto screen = open(own);
  ASSERT_TRUE(keys.tabTo(screen->nameTF()));
  // Selects the old name, so the typing replaces it; otherwise "Shed_3" would be added to the text
  // already there.
  keys.press(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(screen->nameTF(), "Shed_3");
  ASSERT_TRUE(keys.tabTo(screen->saveButton()));
  const size_t before = requestCount();
  keys.press(Qt::Key_Return);
  const auto body = lastPut("/v1/api/user/device/3000000000", before);
  ASSERT_TRUE(body);
  EXPECT_NE(body->find("\"Shed_3\""), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  // The screen writes the new name into the very model object it was given, which the list can
  // share.
  EXPECT_EQ(own->name, "Shed_3");

  screen = open(own);
  // open returns as soon as the view is loaded; here the keys also wait until the screen has fully
  // appeared.
  ASSERT_TRUE(
      waitUntil([&] { return screen->appearance() == ui::ViewController::Appearance::Appeared; }));
  ASSERT_TRUE(keys.tabTo(screen->nameTF()));
  // Nothing is selected first, as the typed letter just has to leave an unsaved edit in the field
  // for Escape to drop.
  QTest::keyClicks(screen->nameTF(), "x");
  const size_t unsent = requestCount();
  keys.press(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  // An unchanged count shows Escape did not send the edit, and the model's name below shows it was
  // not kept locally either.
  EXPECT_EQ(requestCount(), unsent);
  EXPECT_EQ(own->name, "Shed_3");
}

// Enter in the name presses Save, as in every form: the name is sent and the screen goes.
TEST_F(DeviceName, EnterInTheNameSaves) {
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const platform::testing::Keyboard keys(window_.get());
  auto own = ownDevice();
  auto screen = open(own);
  ASSERT_TRUE(keys.tabTo(screen->nameTF()));
  keys.press(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(screen->nameTF(), "Shed_4");
  const size_t before = requestCount();
  // The focus is still in the name field here, unlike the test above, which moves to the Save
  // button before pressing Return.
  keys.press(Qt::Key_Return);
  const auto body = lastPut("/v1/api/user/device/3000000000", before);
  ASSERT_TRUE(body) << "Enter sent nothing";
  EXPECT_NE(body->find("\"Shed_4\""), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  EXPECT_EQ(own->name, "Shed_4");
}

TEST_F(DeviceName, OwnAndSharedRenamesSendTheirExactBodies) {
  // Own: the record update with the push switches as they stand, "push" as a JSON literal.
  auto own = ownDevice();
  // The two switches get different values on purpose of the check below: is_Push true gives
  // "push": true and offlinePush false gives "ispush": 0, so a mix-up of the two would show.
  own->is_Push = true;
  own->offlinePush = false;
  auto screen = open(own);
  size_t before = requestCount();
  screen->nameTF()->setText("Shed_2");
  screen->clickSaveButton();
  // The whole text is compared, with its indentation, key order and final line break. If no
  // request arrives, the empty optional differs from the text and the check fails here.
  EXPECT_EQ(lastPut("/v1/api/user/device/3000000000", before),
            "{\n    \"ispush\": 0,\n    \"name\": \"Shed_2\",\n    \"push\": true\n}\n");
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  EXPECT_EQ(own->name, "Shed_2");
  // The cloud's own record is read as well, so the rename is checked where it is stored and not
  // just in the app's model.
  for (const auto& d : settingsWorld().cloudDevices().devices())
    if (d.uid == kOwnUid) {
      EXPECT_EQ(d.name, "Shed_2");
    }

  // Shared: this user's remark name.
  auto shared = deviceModelFor(devsim::CloudDevices::kSharedDoorbell, true);
  screen = open(shared);
  before = requestCount();
  screen->nameTF()->setText("Porch_2");
  screen->clickSaveButton();
  EXPECT_EQ(
      lastPut(std::string("/v1/api/device/share/name/") + devsim::CloudDevices::kSharedDoorbell,
              before),
      "{\n    \"remarkname\": \"Porch_2\"\n}\n");
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  EXPECT_EQ(shared->name, "Porch_2");
  const int64_t demo = settingsWorld().accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
  // A remark name belongs to one user's share, so the record is picked by both the uid and the
  // demo user's id.
  for (const auto& s : settingsWorld().cloudDevices().shares())
    if (s.uid == devsim::CloudDevices::kSharedDoorbell && s.userId == demo) {
      EXPECT_EQ(s.remarkname, "Porch_2");
    }
}

TEST_F(DeviceName, FailedRenamesKeepTheOldNameAndTheScreen) {
  auto& cloud = settingsWorld().cloud();
  // Four of the cases answer or fail differently yet end in the same tip. A reply with status 200
  // and the message "busy" still counts as a failure, so the status alone does not decide. The
  // text/html reply ends the save without a tip.
  const struct {
    const char* what;
    std::function<void()> arrange;
    bool tip;
  } cases[] = {
      {"invalid token", [] { settingsWorld().accounts().setRejectTokens(true); }, true},
      {"another word", [&] { cloud.setFailure("PUT", kOwnRoute, 200, R"({"message":"busy"})"); },
       true},
      {"unparsable JSON", [&] { cloud.setFailure("PUT", kOwnRoute, 200, "{oops"); }, true},
      {"dropped", [&] { cloud.setDropped("PUT", kOwnRoute, true); }, true},
      {"text/html", [&] { cloud.setFailure("PUT", kOwnRoute, 200, "<html></html>", "text/html"); },
       false},
  };
  for (const auto& c : cases) {
    c.arrange();
    auto model = ownDevice();
    auto screen = open(model);
    screen->nameTF()->setText("Renamed");
    screen->clickSaveButton();
    // The indicator stops when the save has ended, whatever the outcome, so it marks the moment
    // from which the results can be read.
    ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); })) << c.what;
    if (c.tip) {
      EXPECT_TRUE(waitUntil([&] { return topTip() == Strings::get("ModifyDevNameLanguage6"); }))
          << c.what;
    } else {
      ASSERT_TRUE(platform::testing::drainMainQueue());
      EXPECT_EQ(topTip(), std::nullopt) << c.what;
    }
    EXPECT_EQ(nav_->topViewController(), screen.get()) << c.what;
    // The typed name stays in the field, so the user can press Save again, while the model keeps
    // its old name.
    EXPECT_EQ(screen->nameTF()->text(), "Renamed") << c.what;
    EXPECT_NE(model->name, "Renamed") << c.what;
    // Clears the fault and builds the screens anew, so a case does not inherit the one before.
    // After the last case, gtest's own TearDown matches the last SetUp.
    TearDown();
    SetUp();
  }
}

// A shared device's uid goes into the rename's path as one segment, or the rename fails
// visibly without a request: the user's token never reaches another path.
TEST_F(DeviceName, AHostileSharedUidStaysOneSegmentOrNothingIsSent) {
  // In "../../tmp/x" each slash becomes %2F, so the dots remain plain text inside one segment. A
  // bare ".." has no slash to escape and would still climb a level, and an empty uid leaves no
  // segment, so neither is sent.
  const struct {
    const char* uid;
    const char* target;  // nullptr: nothing is sent
  } cases[] = {
      {"../../tmp/x", "/v1/api/device/share/name/..%2F..%2Ftmp%2Fx"},
      {"..", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    auto screen = open(deviceModelFor(c.uid, true));
    const size_t before = requestCount();
    screen->nameTF()->setText("Renamed");
    screen->clickSaveButton();
    if (c.target) {
      ASSERT_TRUE(waitUntil([&] { return requestCount() > before; }));
      // The target is compared because it shows the path in its escaped form, with %2F still in
      // place.
      EXPECT_EQ(settingsWorld().cloud().requests().back().target, c.target);
    } else {
      EXPECT_TRUE(waitUntil([&] { return topTip() == Strings::get("ModifyDevNameLanguage6"); }));
      EXPECT_EQ(requestCount(), before);
    }
    // Ends the save before the screens are taken down, so no rename is under way when the next
    // case starts.
    ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceName, WithoutASessionNothingIsSent) {
  auto screen = open(ownDevice());
  // The session ends after the screen has opened, so it is the save itself that has to notice.
  account::UserLoginModel::shareManager().setToken({});
  screen->nameTF()->setText("Nobody");
  screen->clickSaveButton();
  EXPECT_FALSE(screen->indicatorView()->isAnimating());
  EXPECT_EQ(nav_->topViewController(), screen.get());
}

}  // namespace
}  // namespace settings

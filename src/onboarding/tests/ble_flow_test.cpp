/*
 * Drives the Bluetooth LE setup screens from the device list to the added camera, against a
 * simulated radio and cloud. Taps and row choices go in through the screens; the results are read
 * from the screens and alerts, from the frames the camera received and from the requests that
 * reached the cloud. The connection manager is one shared object, so the fixture restarts it
 * before and after a test. Progress is asynchronous, so steps are awaited with waitUntil() or
 * waitForTop(), and a screen's pointer must not be used once that screen has been popped.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <optional>

#include "ble_radio.h"
#include "onboarding/ble_first_config_view_controller.h"
#include "onboarding/ble_package.h"
#include "onboarding/select_device_view_controller.h"
#include "onboarding/zb_ble_manager.h"
#include "onboarding/zb_ble_table_view_cell.h"
#include "onboarding/zb_second_ble_config_view_controller.h"
#include "onboarding/zb_third_ble_config_view_controller.h"
#include "onboarding/zb_wifi_list_table_view_cell.h"
#include "onboarding_stage.h"
#include "platform/strings.h"
#include "platform/system_settings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/user_defaults.h"

namespace onboarding::testing {
namespace ble_flow_test {

using platform::testing::quietFor;
using platform::testing::waitUntil;
namespace names = platform::notifications;

// addCamera() sets neither value, so both must agree with the defaults in BleCameraOptions.
constexpr const char* kCamera = "5C:F8:21:00:00:01";
constexpr const char* kUid = "PLBLECAMERA000000001";
// Step 3's countdown is 60 ticks, so at 20 ms it runs out after 1.2 seconds.
constexpr int kTickMs = 20;

// Claims that a settings page can be opened and only notes which one was asked for, so a test can
// check the request without leaving the program.
class RecordingSettings : public platform::SystemSettings {
 public:
  bool canOpen() override { return true; }
  bool open(Page page) override {
    opened.push_back(page);
    return true;
  }
  std::vector<Page> opened;
};

// The device list with a camera waiting to be set up over Bluetooth LE, the machine on "home"
// whose password was used before.
class BleFlow : public OnboardingStage {
 protected:
  // The base stage comes first, since the rest builds on what it sets up. The stored password's
  // key is "wifi_" plus the network's name, so "wifi_home" is what step 3 fills in while the
  // machine is on "home".
  void SetUp() override {
    OnboardingStage::SetUp();
    setConfig("onboarding.tickMs", std::to_string(kTickMs));
    wifi_->setName("home");
    platform::UserDefaults::standard().setString("wifi_home", "secret");
    auto& manager = ZbBLEManager::shareManager();
    // The manager outlives a test; restarting it drops what an earlier one left behind, before
    // this test's timings are set.
    manager.restart();
    manager.setTimings({200, 20000, 2000});
    settings_ = std::make_shared<RecordingSettings>();
    platform::SystemSettings::setShared(settings_);
  }
  void TearDown() override {
    ZbBLEManager::shareManager().restart();
    platform::SystemSettings::setShared(nullptr);
    OnboardingStage::TearDown();
  }
  devsim::BleRadio& radio() { return world_->bleRadio(); }
  // The answer delay is always overwritten with 100 ms; the caller's other options are kept.
  void addCamera(devsim::BleCameraOptions options = {}) {
    options.answerDelayMs = 100;
    radio().addCamera(std::move(options));
  }

  // Goes the way a user does: the add button, the first row of the choice's section 3, then Next
  // on step 1. It returns null when a screen does not come up, so callers must check the result.
  ZbSecondBleConfigViewController* openStep2() {
    QTest::mouseClick(list_->addButton(), Qt::LeftButton);
    auto* choice = waitForTop<SelectDeviceViewController>();
    if (!choice) return nullptr;
    choice->didSelectRow(choice->selTableView(), {3, 0});
    auto* first = waitForTop<BLEFirstConfigViewController>();
    if (!first) return nullptr;
    QTest::mouseClick(first->explainView()->nextButton(), Qt::LeftButton);
    return waitForTop<ZbSecondBleConfigViewController>();
  }
  // Step 3 on the camera, connected by the manager itself, its link ready.
  ZbThirdBleConfigViewController* openStep3() {
    auto* step2 = openStep2();
    if (!step2) return nullptr;
    // Both conditions are needed: the manager can report the link as connected before step 2 has
    // enabled Next. EXPECT is used because ASSERT can only stand in a function returning void; on
    // a time-out the message shows the link requests and how many cameras were found.
    EXPECT_TRUE(waitUntil([&] {
      return ZbBLEManager::shareManager().peripheralState(kCamera) ==
                 platform::BleCentral::Connected &&
             step2->nextButton()->isEnabled();
    })) << ::testing::PrintToString(radio().linkRequests())
        << " found " << step2->dataSource().size();
    step2->didSelectRow(step2->bleTableView(), {0, 0});
    return waitForTop<ZbThirdBleConfigViewController>();
  }
  // With no alert up this is an empty string, so waiting for a message simply goes on.
  QString alertMessage() const { return alert() ? alert()->message() : QString(); }
  bool waitForAlert(const char* key) {
    return waitUntil([&] { return alertMessage() == platform::Strings::get(key); });
  }
  void tapAlertButton(int index) {
    auto* shown = alert();
    ASSERT_TRUE(shown);
    QTest::mouseClick(shown->buttonAt(index), Qt::LeftButton);
  }
  std::vector<std::string> written() { return radio().written(kCamera); }

  std::shared_ptr<RecordingSettings> settings_;
};

TEST_F(BleFlow, CameraJoinsHomeAndShowsInTheList) {
  showList();
  addCamera();
  auto* step2 = openStep2();
  ASSERT_TRUE(step2);
  // The spinner dims the screen until the camera is found, then the camera connects by itself.
  ASSERT_TRUE(waitUntil([&] { return step2->dataSource().size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return step2->nextButton()->isEnabled(); }));
  // The cast is unchecked: it relies on this table building its rows from ZbBleTableViewCell.
  auto* row = static_cast<ZbBleTableViewCell*>(step2->bleTableView()->cellForRow({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->title(), "CAM-0001");
  EXPECT_TRUE(row->connectState());
  EXPECT_FALSE(step2->stateTipLabel()->isVisible());

  step2->didSelectRow(step2->bleTableView(), {0, 0});
  auto* step3 = waitForTop<ZbThirdBleConfigViewController>();
  ASSERT_TRUE(step3);
  // The name comes from the network the machine is on and the password from the defaults, both put
  // there by SetUp(). Type 4 is already set although no list was requested yet.
  EXPECT_EQ(step3->ssidTF()->text(), "home");
  EXPECT_EQ(step3->passwordTF()->text(), "secret");
  EXPECT_EQ(step3->selectwifiInfoModel()->sec_type, 4);
  EXPECT_EQ(step3->deviceNameLabel()->text(), platform::Strings::get("DeviceViewLanguage48"));

  // Opening the list sends the request that later shows up as the first frame written to the
  // camera.
  QTest::mouseClick(step3->wifiListButton(), Qt::LeftButton);
  EXPECT_TRUE(step3->isListOpen());
  // The rows arrive one frame at a time, so the count is awaited first and the end of the search
  // separately.
  ASSERT_TRUE(waitUntil([&] { return step3->dataSource().size() == 3; }));
  ASSERT_TRUE(waitUntil([&] { return !step3->searchIndicatorView()->isAnimating(); }));
  const char* icons[] = {"wifi_ic_H", "wifi_ic_M", "wifi_ic_L"};
  for (int i = 0; i < 3; ++i) {
    auto* cell = static_cast<ZbWifiListTableViewCell*>(step3->listTableView()->cellForRow({0, i}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->wifiImageView()->image(), ui::Image::named(icons[i]));
  }
  // Choosing the network closes the list and must not lose the password remembered for it.
  step3->didSelectRow(step3->listTableView(), {0, 0});
  EXPECT_FALSE(step3->isListOpen());
  EXPECT_EQ(step3->passwordTF()->text(), "secret");

  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  EXPECT_TRUE(step3->isConfiging());
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }));
  // The list request, the credentials byte for byte, then the stop frame after the uid.
  const auto frames = written();
  // The order matters as much as the count: the stop frame may only follow once the camera has
  // answered with its uid.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(QByteArray::fromStdString(frames[0]), QByteArray::fromHex("abcd010300aaae000a0d"));
  // The frame is 6 bytes of header, 32 of name, 1 of security type, 16 of password, 2 of checksum
  // and 2 of end marker, 59 in all. The length field 0x34 is 52: the type byte, the 49 bytes of
  // fields and the checksum.
  QByteArray configure = QByteArray::fromHex("abcd013400a2") + "home" + QByteArray(28, '\0') +
                         QByteArray(1, '\x04') + "secret" + QByteArray(10, '\0');
  unsigned sum = 0;
  // The sum leaves out the two leading bytes AB CD and runs to the end of the password field. Here
  // it is 215 for the header, 425 for "home", 4 for the type and 646 for "secret": 1290, or
  // 0x050A, sent low byte first as 0A 05.
  for (int i = 2; i < configure.size(); ++i) sum += uint8_t(configure[i]);
  configure += char(sum & 0xFF);
  configure += char(sum >> 8);
  configure += QByteArray::fromHex("0a0d");
  ASSERT_EQ(configure.size(), 59);
  EXPECT_EQ(QByteArray::fromStdString(frames[1]), configure);
  EXPECT_EQ(QByteArray::fromStdString(frames[2]), QByteArray::fromHex("abcd010300acb0000a0d"));
  const auto adds = requestsTo("POST", "/v1/api/user/device");
  // One add only: the camera's answer must not lead to a second request.
  ASSERT_EQ(adds.size(), 1u);
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(adds[0].body)).object();
  EXPECT_EQ(body.value("uid").toString(), kUid);
  EXPECT_EQ(body.value("device").toString(), "4");
  EXPECT_EQ(body.value("push").toInt(), 1);

  // The success alert waits for a tap; only then do the steps close and the list show the new
  // camera.
  ASSERT_TRUE(waitForAlert("ConfigViewLanguage13"));
  tapAlertButton(0);
  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  ASSERT_TRUE(waitUntil([&] { return listShows(kUid); }));
  // Leaving the steps stops the scan and lets the camera go.
  ASSERT_TRUE(waitUntil([&] {
    return ZbBLEManager::shareManager().peripheralState(kCamera) ==
           platform::BleCentral::Disconnected;
  }));
}

// Runs two endings of the wait in turn on one camera: an answer that refuses the credentials, and
// no answer at all. Each must give its own tip, bring Next back and lead to the list after the
// tap, with no success counted.
TEST_F(BleFlow, CameraAnswersEndTheWaitAsTheyShould) {
  struct Case {
    const char* what;
    QString password;
    bool silent;
    const char* tip;
  };
  const Case cases[] = {
      {"refused credentials", "wrong", false, "ConfigViewLanguage29"},
      {"no answer within the countdown", "secret", true, "ConfigViewLanguage26"},
  };
  showList();
  addCamera();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in both rounds, so that one case's setting does not carry over into the next.
    radio().setSilent(c.silent);
    auto* step3 = openStep3();
    ASSERT_TRUE(step3);
    // The second round opens with the "wrong" remembered from the first, so the field is set each
    // time. The change handler is called by hand, as the text is set from code and not typed.
    step3->passwordTF()->setText(c.password);
    step3->textFieldChange(step3->passwordTF());
    QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(step3->indicatorView()->isAnimating());
    ASSERT_TRUE(waitForAlert(c.tip));
    ASSERT_TRUE(waitUntil([&] { return !step3->isConfiging(); }));
    EXPECT_TRUE(step3->nextButton()->isVisible());
    tapAlertButton(0);
    ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
    EXPECT_EQ(successes_, 0);
    // The password is remembered from the start on.
    EXPECT_EQ(platform::UserDefaults::standard().string("wifi_home"), c.password);
  }
}

// Nothing has been sent to the camera here, so there is no answer to wait for: losing the link
// takes the user straight back to step 2.
TEST_F(BleFlow, CameraLeavingWhileChoosingClosesStep3) {
  showList();
  addCamera();
  auto* step3 = openStep3();
  ASSERT_TRUE(step3);
  radio().removeCameras();
  ASSERT_TRUE(waitUntil([&] { return topAs<ZbSecondBleConfigViewController>() != nullptr; }));
}

// Lets the camera drop the link at three points and checks which screen is left standing. Before
// the credentials are sent, a drop leads to step 2, where the camera is linked again; after that,
// step 3 stays until its countdown ends. The state at the drop is caught by an observer, because
// the screens move on before the test body could look.
TEST_F(BleFlow, ACameraDroppingTheLinkAtEachStep) {
  using DropAt = devsim::BleRadio::DropAt;
  struct Case {
    const char* what;
    DropAt at;
    bool onStep2;     // the drop comes while step 2 is on top, else on step 3
    bool configure;   // Next was tapped on step 3 before the drop
    const char* tip;  // what step 3 shows after it, when it stays
  };
  const Case cases[] = {
      {"once the link is ready", DropAt::OnReady, true, false, nullptr},
      {"on the Wi-Fi list request", DropAt::OnListRequest, false, false, nullptr},
      {"on the credentials", DropAt::OnConfigure, false, true, "ConfigViewLanguage26"},
  };
  showList();
  addCamera();
  ZbSecondBleConfigViewController* step2 = nullptr;
  ZbThirdBleConfigViewController* step3 = nullptr;
  int drops = 0;
  // What the screens looked like right after the first drop of a try.
  struct Seen {
    ui::ViewController* top = nullptr;
    bool nextEnabled = true;
    bool counting = false;  // step 3's countdown still ran
  };
  // Empty until a drop is heard. Later drops in the same try leave it alone, since a camera that
  // is linked again may drop again.
  std::optional<Seen> atDrop;
  // One observer serves all cases. It reads the countdown at once and queues the rest, so that
  // "top" and "nextEnabled" show the effect of the drop.
  center().addObserver(this, names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY,
                       [&](const platform::Notification&) {
                         ++drops;
                         // Read before any screen handles the notice; a step 3 no longer on top is
                         // gone.
                         const bool counting = step3 && top() == step3 && step3->isCounting();
                         // The rest once every screen has handled it.
                         platform::MainQueue::async([&, counting] {
                           // step2 is null between tries and until openStep2() returns; a notice
                           // heard then is counted but records nothing.
                           if (!atDrop && step2)
                             atDrop = Seen{top(), step2->nextButton()->isEnabled(), counting};
                         });
                       });
  // The observer and what it queued use this body's locals: both go before them, also when an
  // assertion ends the body early.
  const auto stopObserving = qScopeGuard([&] {
    center().removeObserver(this, names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY);
    EXPECT_TRUE(platform::testing::drainMainQueue());
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Step 3's countdown, 60 ticks, must still run when the drop on the credentials is heard. On
    // a loaded machine that drop once took longer than the whole countdown, which then rightly
    // ended the wait first: such a try shows nothing of the case and is taken again with a
    // slower tick.
    for (int tickMs = 100;; tickMs *= 4) {
      setConfig("onboarding.tickMs", std::to_string(tickMs));
      // Set before step 2 opens, since the camera is linked there without a tap and the first case
      // drops it as soon as the link is ready.
      radio().setDropAt(c.at);
      drops = 0;
      atDrop.reset();
      step2 = openStep2();
      ASSERT_TRUE(step2);
      if (!c.onStep2) {
        // Next being enabled means the link is up, so the drop that follows comes from the request
        // made on step 3.
        ASSERT_TRUE(waitUntil([&] { return step2->nextButton()->isEnabled(); }));
        step2->didSelectRow(step2->bleTableView(), {0, 0});
        step3 = waitForTop<ZbThirdBleConfigViewController>();
        ASSERT_TRUE(step3);
        if (c.configure)
          QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
        else
          QTest::mouseClick(step3->wifiListButton(), Qt::LeftButton);
      }
      ASSERT_TRUE(waitUntil([&] { return atDrop.has_value(); }));
      // Step 2 hears of the drop even while step 3 covers it, so its Next is disabled in all three
      // cases.
      EXPECT_FALSE(atDrop->nextEnabled);
      // Only the credentials case can be spoiled by a slow machine. On the 400 ms try this is
      // false, so a countdown that has ended by then fails the test.
      const bool again = c.configure && !atDrop->counting && tickMs < 400;
      if (c.tip && !again) {
        // Waiting for the camera's answer, step 3 stays until the countdown ends.
        EXPECT_TRUE(atDrop->counting);
        EXPECT_EQ(atDrop->top, step3);
        // The limit is the whole countdown plus 20 seconds: 26 seconds at a 100 ms tick, 44 at 400
        // ms.
        ASSERT_TRUE(waitUntil([&] { return alertMessage() == platform::Strings::get(c.tip); },
                              60 * tickMs + 20000));
        EXPECT_EQ(top(), step3);
        // Without the camera's uid there is nothing to add, so the cloud must not have been asked.
        EXPECT_TRUE(requestsTo("POST", "/v1/api/user/device").empty());
        EXPECT_EQ(successes_, 0);
        tapAlertButton(0);
        ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
      } else if (again) {
        // What the ended wait left up goes, as a user would close it.
        EXPECT_TRUE(platform::testing::drainMainQueue());
        if (alert()) tapAlertButton(0);
        navigation_->popToRootViewController(false);
      } else {
        // Back on step 2, the camera is linked again once it keeps the link.
        ASSERT_TRUE(waitUntil([&] { return top() == step2; }));
        // The camera would otherwise drop each new link at the same point, and the wait below
        // could not end.
        radio().setDropAt(DropAt::Never);
        ASSERT_TRUE(waitUntil([&] {
          return step2->nextButton()->isEnabled() &&
                 ZbBLEManager::shareManager().peripheralState(kCamera) ==
                     platform::BleCentral::Connected;
        }));
        EXPECT_EQ(top(), step2);
        navigation_->popToRootViewController(false);
      }
      // Leaving the steps must let the camera go. The notice this raises still reaches the
      // observer, where atDrop is already set and the comparison with top() keeps a popped step 3
      // from being read.
      ASSERT_TRUE(waitUntil([&] {
        return ZbBLEManager::shareManager().peripheralState(kCamera) ==
               platform::BleCentral::Disconnected;
      }));
      EXPECT_GE(drops, 1);
      // Both screens are popped by now; clearing the pointers keeps a late notice from reading
      // them.
      step2 = nullptr;
      step3 = nullptr;
      radio().setDropAt(DropAt::Never);
      waitForList();
      if (!again) break;
    }
  }
}

// Walks step 2 through the adapter's states. State 4 raises an alert offering the settings, 2 and
// 3 show a tip on the screen, and 5 starts the search. The radio is put in state 4 before the
// screen opens, so the first state it hears is already a bad one.
TEST_F(BleFlow, BluetoothStatesOnStep2) {
  showList();
  radio().setAdapterState(4);
  auto* step2 = openStep2();
  ASSERT_TRUE(step2);
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
  // The text has a "%@" filled in when shown, so only the part before it is compared.
  EXPECT_TRUE(alertMessage().startsWith(
      platform::Strings::get("ConfigViewLanguage37").section("%@", 0, 0)));
  tapAlertButton(0);
  ASSERT_TRUE(waitUntil([&] { return !settings_->opened.empty(); }));
  EXPECT_EQ(settings_->opened.front(), platform::SystemSettings::Page::Bluetooth);
  // Going to the settings leaves step 2 in place, ready for the change of state.
  EXPECT_EQ(top(), step2);

  struct Case {
    int state;
    const char* tip;
  };
  for (const Case c : {Case{2, "BleStateUnsupported"}, Case{3, "BleStateUnauthorized"}}) {
    radio().setAdapterState(c.state);
    // The label stays visible from one case to the next, so its text has to be awaited too.
    ASSERT_TRUE(waitUntil([&] {
      return step2->stateTipLabel()->isVisible() &&
             step2->stateTipLabel()->text() == platform::Strings::get(c.tip);
    })) << c.state;
  }
  // Switched on: the tip goes, the spinner searches and the camera that comes is found.
  radio().setAdapterState(5);
  ASSERT_TRUE(waitUntil([&] { return !step2->stateTipLabel()->isVisible(); }));
  EXPECT_TRUE(step2->indicatorView()->isAnimating());
  // Added only after the spinner was checked, as finding a camera stops it.
  addCamera();
  ASSERT_TRUE(waitUntil([&] { return step2->dataSource().size() == 1; }));
  EXPECT_FALSE(step2->indicatorView()->isAnimating());

  // The alert has to come up again, though it was already answered once on this screen.
  radio().setAdapterState(4);
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
  tapAlertButton(1);  // cancel: back to step 1
  ASSERT_TRUE(waitForTop<BLEFirstConfigViewController>());
}

// No camera is added, so the search goes on and the spinner stops only through the tap.
TEST_F(BleFlow, HidingTheSpinnerFadesTheMaskOut) {
  showList();
  auto* step2 = openStep2();
  ASSERT_TRUE(step2);
  ASSERT_TRUE(waitUntil([&] { return step2->indicatorView()->isAnimating(); }));
  QWidget* mask = step2->backMaskView();
  EXPECT_TRUE(mask->isVisible());
  step2->clickTap();
  EXPECT_FALSE(step2->indicatorView()->isAnimating());
  // The fade is inspected while it runs: from opaque to transparent in 300 ms.
  const auto fade = ui::runningLookAnimation(mask);
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->ms, 300);
  EXPECT_EQ(fade->from.alpha, 1);
  EXPECT_EQ(fade->to.alpha, 0);
  // Ends the fade at once instead of waiting for it; the mask must be hidden by then, not merely
  // transparent, or it would still lie over the screen.
  ui::finishAnimations(mask);
  EXPECT_TRUE(mask->isHidden());
  step2->clickTap();
  EXPECT_FALSE(ui::runningLookAnimation(mask)) << "a hidden mask does not fade again";
}

TEST_F(BleFlow, NextWhileTypingSendsWhatTheFieldsHold) {
  platform::UserDefaults::standard().setString("wifi_home", "old");
  showList();
  addCamera();
  auto* step3 = openStep3();
  ASSERT_TRUE(step3);
  ASSERT_EQ(step3->passwordTF()->text(), "old");
  // With the old text selected, the typed keys replace it instead of being added to it.
  step3->passwordTF()->selectAll();
  QTest::keyClicks(step3->passwordTF(), "secret");  // a new password, the field still edited
  ASSERT_EQ(step3->passwordTF()->text(), "secret");
  // A second start of editing does not put the old text back in.
  step3->textFieldShouldBeginEditing(step3->passwordTF());
  step3->textFieldDidBeginEditing(step3->passwordTF());
  EXPECT_EQ(step3->passwordTF()->text(), "secret");
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }));
  ASSERT_GE(written().size(), 1u);
  // The list was not opened, so the credentials are the first frame. The password field starts at
  // 6 + 32 + 1 = 39; the NUL after the six letters shows that nothing follows them. The size is
  // given because the literal holds that NUL.
  EXPECT_EQ(QByteArray::fromStdString(written()[0]).mid(39, 7), QByteArray("secret\0", 7));
  EXPECT_EQ(platform::UserDefaults::standard().string("wifi_home"), "secret");
}

// Three tries that must end in a tip without a frame being written: a name too long, a password
// too long, and a camera that is not connected. Step 3 stays after each of the first two, so the
// user can correct the fields.
TEST_F(BleFlow, CredentialsThatCannotGoAreTippedAtOnce) {
  showList();
  auto slow = devsim::BleCameraOptions{};
  slow.connectDelayMs = 60000;  // never connects while the test runs
  addCamera(slow);
  auto* step2 = openStep2();
  ASSERT_TRUE(step2);
  ASSERT_TRUE(waitUntil([&] { return step2->dataSource().size() == 1; }));
  // openStep3() is not used because it waits for the link; the row can be chosen before the camera
  // is connected.
  step2->didSelectRow(step2->bleTableView(), {0, 0});
  auto* step3 = waitForTop<ZbThirdBleConfigViewController>();
  ASSERT_TRUE(step3);
  // The name's field has 32 bytes and must keep one for a NUL, so 31 is the most that fits. In the
  // same way the 16-byte password field takes 15.
  step3->ssidTF()->setText(QString(32, 'a'));
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitForAlert("BleConfigSsidTooLong"));
  tapAlertButton(0);
  ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));
  EXPECT_EQ(top(), step3);
  step3->ssidTF()->setText("home");
  step3->passwordTF()->setText(QString(16, 'b'));
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitForAlert("BleConfigPasswordTooLong"));
  tapAlertButton(0);
  ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));
  // Not connected yet: the frame cannot go, and the user hears so at once.
  step3->passwordTF()->setText("secret");
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitForAlert("ConfigViewLanguage29"));
  // A countdown left running would bring up a second tip for a wait that never began.
  EXPECT_FALSE(step3->isCounting());
  EXPECT_TRUE(written().empty());
}

// The camera has already answered here and only the cloud refuses. Step 3 keeps the uid it was
// given, so another tap on Next repeats just the cloud request.
TEST_F(BleFlow, AFailedAddIsTippedAndNextAddsAgain) {
  showList();
  addCamera();
  world_->onboarding().setAddReply(devsim::CloudOnboarding::AddReply::OtherWord);
  auto* step3 = openStep3();
  ASSERT_TRUE(step3);
  // Starts as true so that the check below also fails when the notice never comes.
  bool countingAtUid = true;
  center().addObserver(this, names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY,
                       [&](const platform::Notification&) { countingAtUid = step3->isCounting(); });
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitForAlert("BleConfigAddFailed"));
  EXPECT_FALSE(countingAtUid);  // the camera's answer ends the countdown
  EXPECT_EQ(step3->pendingUid(), kUid);
  tapAlertButton(0);
  ASSERT_TRUE(waitUntil([&] { return alert() == nullptr && step3->nextButton()->isVisible(); }));
  EXPECT_EQ(top(), step3);
  // 3 * 60 * 20 ms is 3.6 seconds, three times the countdown.
  quietFor(3 * 60 * kTickMs);  // the whole countdown: no time-out tip follows
  EXPECT_EQ(alert(), nullptr);

  world_->onboarding().setAddReply(devsim::CloudOnboarding::AddReply::UidExist);
  QTest::mouseClick(step3->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitForAlert("ConfigViewLanguage21"));
  EXPECT_EQ(requestsTo("POST", "/v1/api/user/device").size(), 2u);
  // The two frames are the credentials and the stop frame, both from the first try. The cloud, by
  // contrast, was asked twice.
  EXPECT_EQ(written().size(), 2u);  // the camera was not asked again
  EXPECT_EQ(successes_, 0);
}

}  // namespace ble_flow_test
}  // namespace onboarding::testing

/*
 * Runs the hotspot setup from the form to the device list against a simulated device and a
 * simulated cloud. The phone sends a start form and the credentials to the device, the device
 * replies and joins, the app polls the cloud until the device is online, then adds it and posts
 * success. The cases change one link of that chain at a time: the add answer, missing replies, a
 * stranger's reply, a stale online time, refused input or the wrong network. The plain tests at
 * the end check the name, time and URL rules and the simulated device's own server.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "onboarding/first_config_view_controller.h"
#include "onboarding/second_ap_config_view_controller.h"
#include "onboarding/select_device_view_controller.h"
#include "onboarding/simulated_networks.h"
#include "onboarding_stage.h"
#include "platform/application.h"
#include "platform/network_information.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"
#include "soft_ap_device.h"

namespace onboarding::testing {
namespace soft_ap_test {

using platform::testing::waitUntil;

// The device's hotspot address is fixed; this test program's own network holds it on its
// loopback (set before main makes that network), so nothing leaves the namespace.
const bool kHotspotAddress = setenv("PORCHLIGHT_TEST_ADDRESSES", "192.168.1.1", 0) == 0;

constexpr const char* kUid = "PLSOFTAPDEVICE000001";

class SoftApFlow : public OnboardingStage {
 protected:
  void SetUp() override {
    // setenv() is told not to overwrite, so a value already in the environment stays and still
    // counts as success. Only a failed call stops the case, before the stage is built.
    ASSERT_TRUE(kHotspotAddress);
    OnboardingStage::SetUp();
    // Cases start with the phone already on the device's hotspot. On another network the button
    // only raises the alert checked in NotOnTheHotspotAsksForTheWifiSettings.
    wifi_->setName("Bellkora-0A1B");
  }

  // A case can set how often the device replies: 0 gives one that takes the forms but stays
  // silent. The caller owns the device and keeps it for as long as it should answer.
  std::unique_ptr<devsim::SoftApDevice> makeDevice(const std::string& uid = kUid, int replies = 3,
                                                   int intervalMs = 1000) {
    auto device = std::make_unique<devsim::SoftApDevice>(
        devsim::SoftApDevice::Options{.uid = uid,
                                      .host = "192.168.1.1",
                                      .port = 80,
                                      .homeSsid = "home",
                                      .homePassword = "secret",
                                      .replyPort = platform::Config::get().configReplyPort,
                                      .replies = replies,
                                      .replyIntervalMs = intervalMs});
    auto* onboarding = &world_->onboarding();
    // Joining is what makes the device known to the simulated cloud, so the app's online checks
    // can succeed from then on. The handler is set before start(), so that no join can come ahead
    // of it.
    device->setOnJoined([onboarding, uid] { onboarding->deviceJoined(uid); });
    device->start();
    return device;
  }

  // From the list's add button through the kind's row and the first screen to the hotspot form.
  SecondApConfigViewController* openHotspotScreen(int section = 1, bool adding = true) {
    // With adding false the test has already pushed the first screen itself, and section is not
    // used.
    if (adding) {
      QTest::mouseClick(list_->addButton(), Qt::LeftButton);
      auto* choice = waitForTop<SelectDeviceViewController>();
      if (!choice) return nullptr;
      choice->didSelectRow(choice->selTableView(), {section, 0});
    }
    auto* first = waitForTop<FirstConfigViewController>();
    if (!first) return nullptr;
    QTest::mouseClick(first->nextButton(), Qt::LeftButton);
    return waitForTop<SecondApConfigViewController>();
  }

  void enter(SecondApConfigViewController* screen, const QString& ssid, const QString& password) {
    // Sets the text whole, without key presses, so that refused characters can get into the form
    // and meet the check behind the button.
    screen->ssidTFView()->textField()->setText(ssid);
    screen->pwTFView()->textField()->setText(password);
  }
};

TEST_F(SoftApFlow, DoorbellJoinsThroughItsHotspotAndShowsInTheList) {
  // Slows the re-check from the stage's 200 ms to a second, the pace of the device's replies, so
  // that the number of checks below can be bounded.
  setConfig("onboarding.retryMs", "1000");
  showList();
  auto device = makeDevice();
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(devices::GlobalDeviceModelsManager::shareManager().selectedDeviceType(), 1u);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  // Selected is the button's busy state, which lasts while the setup runs.
  EXPECT_TRUE(screen->nextButton()->isSelected());

  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  // The start form, then one credentials form per reply, bytes as typed; the device joined on
  // the last.
  EXPECT_EQ(device->bodies(),
            (std::vector<std::string>{
                "__SL_P_ULD=_STARTCONFIG_", "__SL_P_ULD=home_SSIDPASSWORD_secret",
                "__SL_P_ULD=home_SSIDPASSWORD_secret", "__SL_P_ULD=home_SSIDPASSWORD_secret"}));
  for (const auto& type : device->contentTypes())
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
  const auto adds = requestsTo("POST", "/v1/api/user/device");
  // The device replied three times, yet it may be added only once.
  ASSERT_EQ(adds.size(), 1u);
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(adds[0].body)).object();
  EXPECT_EQ(body.value("uid").toString(), kUid);
  EXPECT_EQ(body.value("device").toString(), "1");
  EXPECT_EQ(body.value("push").toInt(), 1);
  EXPECT_EQ(body.value("name").toString(), platform::Strings::get("DeviceViewLanguage43"));
  // One chain, a second apart: online at the poll after the join.
  const auto checks = requestsTo("GET", "/v1/api/device/online");
  // The device joins only with its last reply, so an early check finds it offline and a second one
  // is needed. The upper bound is there to catch a chain started for each reply, which would
  // multiply the checks.
  EXPECT_GE(checks.size(), 2u);
  EXPECT_LE(checks.size(), 4u);
  for (const auto& check : checks) {
    EXPECT_EQ(check.query.at("uid"), kUid);
    EXPECT_EQ(check.query.at("online_type"), "21");
  }

  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  ASSERT_TRUE(waitUntil([&] { return listShows(kUid); }));
  EXPECT_EQ(successes_, 1);
  EXPECT_EQ(platform::UserDefaults::standard().string("LastWifiName"), "home");
  // The password is kept under the network's name plus "_ap"; the form is refilled from that key
  // in JoiningTheHomeNetworkInTheSettingsWindowRefillsTheForm.
  EXPECT_EQ(platform::UserDefaults::standard().string("home_ap"), "secret");
}

TEST_F(SoftApFlow, AddAnswersEndTheFlowAsTheyShould) {
  struct Case {
    const char* what;
    devsim::CloudOnboarding::AddReply reply;
    bool alreadyMine;
    bool success;
  };
  const Case cases[] = {
      {"a new device: success", devsim::CloudOnboarding::AddReply::ByState, false, true},
      {"added to myself", devsim::CloudOnboarding::AddReply::ByState, true, true},
      {"uid exist", devsim::CloudOnboarding::AddReply::UidExist, false, false},
  };
  showList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_->onboarding().setAddReply(c.reply);
    // The index in the table goes into the uid, so the second case uses PLSOFTAPCASE00000100.
    // Distinct uids keep a device added in one round from counting as already owned in the next.
    const std::string uid = std::string("PLSOFTAPCASE00000") + char('0' + (&c - cases)) + "00";
    if (c.alreadyMine) {
      devsim::CloudDevice mine;
      mine.ownerId = world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id;
      mine.uid = uid;
      world_->cloudDevices().add(mine);
    }
    // The rounds share one address and port, so a device lives only for its own round.
    auto device = makeDevice(uid, 1);
    // The counter runs on through the rounds, so each one compares with its value at the start.
    const int before = successes_;
    auto* screen = openHotspotScreen();
    ASSERT_TRUE(screen);
    enter(screen, "home", "secret");
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    if (c.success) {
      ASSERT_TRUE(waitUntil([&] { return successes_ == before + 1; }, 30000));
    } else {
      ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 30000));
      EXPECT_EQ(alert()->message(), platform::Strings::get("ConfigViewLanguage21"));
      // Checked while the alert is still up: the listening must stop with the refusal, not with
      // the tap that closes it.
      EXPECT_FALSE(screen->isListening());
      alert()->buttonAt(0)->click();
      EXPECT_EQ(successes_, before);
    }
    ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
    // The next round starts from the list's add button, so the reload has to be over first.
    waitForList();
  }
}

TEST_F(SoftApFlow, AddedToOthersIsRefused) {
  showList();
  devsim::CloudDevice theirs;
  theirs.ownerId = world_->accounts().userNamed(devsim::CloudDevices::kNeighbourUser)->id;
  theirs.uid = kUid;
  // The device belongs to another user before the setup begins. The phone can still configure it
  // over the hotspot, so the refusal comes only from the cloud's answer to the add.
  world_->cloudDevices().add(theirs);
  auto device = makeDevice(kUid, 1);
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 30000));
  EXPECT_EQ(alert()->message(), platform::Strings::get("ConfigViewLanguage21"));
  EXPECT_EQ(successes_, 0);
}

TEST_F(SoftApFlow, AnAddLeftWithoutAnswerPollsAgainAndAddsOnceAnswered) {
  setConfig("onboarding.retryMs", "1000");
  showList();
  world_->onboarding().setAddReply(devsim::CloudOnboarding::AddReply::Dropped);
  auto device = makeDevice(kUid, 1);
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  // After the add that got no answer the device's online state is checked again, then it is
  // added again.
  const auto pollThenAdd = [&] {
    bool added = false, polledAfter = false;
    for (const auto& r : world_->cloud().requests()) {
      if (r.method == "POST" && r.path == "/v1/api/user/device") {
        if (polledAfter) return true;
        added = true;
      } else if (added && r.path == "/v1/api/device/online") {
        polledAfter = true;
      }
    }
    return false;
  };
  ASSERT_TRUE(waitUntil(pollThenAdd, 30000));
  // An add without an answer is neither success nor failure: there is no alert, the form stays and
  // the listening goes on.
  EXPECT_EQ(successes_, 0);
  EXPECT_EQ(alert(), nullptr);
  EXPECT_TRUE(screen->isListening());
  EXPECT_EQ(top(), screen);
  // Changed while the chain is running, so that one of its later adds gets a real answer.
  world_->onboarding().setAddReply(devsim::CloudOnboarding::AddReply::ByState);
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  ASSERT_TRUE(waitUntil([&] { return listShows(kUid); }));
  EXPECT_EQ(successes_, 1);
}

TEST_F(SoftApFlow, NoReplyTimesOutWithTheCardAndTheButtonIdle) {
  // The countdown runs on ticks, and 20 ms ones bring its end within the normal wait.
  setConfig("onboarding.tickMs", "20");
  showList();
  auto device = makeDevice(kUid, 0);
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->configTipsView()->isShowing(); }));
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewLanguage23"));
  // Giving up must leave the form ready for another try: button idle, listener closed, same screen
  // on top.
  EXPECT_FALSE(screen->nextButton()->isSelected());
  EXPECT_FALSE(screen->isListening());
  EXPECT_EQ(top(), screen);
}

TEST_F(SoftApFlow, MovingAcceptsOnlyTheMovedDeviceAndAddsNothing) {
  showList();
  auto moved = std::make_shared<devices::DeviceModel>();
  moved->uuid = kUid;
  auto first = std::make_shared<FirstConfigViewController>();
  // A false flag plus a model is what makes this a move: a reply counts only if it has the model's
  // uid, and success needs no add.
  first->setIsAddDevice(false);
  first->setDeviceModel(moved);
  navigation_->pushViewController(first, false);
  // A stranger answers first, then the moved device.
  auto stranger = makeDevice("PLSTRANGER0000000001", 1, 1000);
  auto* screen = openHotspotScreen(0, false);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->deviceModel(), moved);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  // The one body is the start form, so the phone has reached the stranger by now.
  ASSERT_TRUE(waitUntil([&] { return stranger->bodies().size() == 1; }));
  platform::testing::quietFor(600);  // three times the online re-check interval
  // No uid taken and no chain running: the stranger's answer must leave no trace that could block
  // the real device.
  EXPECT_EQ(screen->configUID(), "");
  EXPECT_EQ(screen->runningChains(), 0);
  devsim::ProvisionedDevice movedDevice(kUid);
  // Marked as joined before its reply is sent, so that the checks the reply sets off find it
  // online.
  world_->onboarding().deviceJoined(kUid);
  ASSERT_TRUE(movedDevice.sendConfigReply("127.0.0.1", platform::Config::get().configReplyPort));
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  EXPECT_TRUE(requestsTo("POST", "/v1/api/user/device").empty());
}

TEST_F(SoftApFlow, AStaleOnlineTimeKeepsPollingInOneChainAcrossNetworkChanges) {
  auto network = std::make_shared<platform::FakeNetworkInformation>();
  network->set(platform::NetworkInformation::Reachability::Online,
               platform::NetworkInformation::TransportMedium::WiFi);
  // Put in place before the screen is opened, so that the screen works with the fake from the
  // start.
  platform::NetworkInformation::setShared(network);
  showList();
  // One second beyond the 30 that SoftApRules allows, so each answer is well formed but too old
  // and the polling has to go on.
  world_->onboarding().setOnlineSkew(-31);
  auto device = makeDevice(kUid, 1);
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return world_->onboarding().onlineChecks(kUid) >= 3; }));
  EXPECT_TRUE(requestsTo("POST", "/v1/api/user/device").empty());
  EXPECT_EQ(screen->runningChains(), 1);
  // The phone leaves the device's hotspot and joins its home network: the chain for the device
  // goes on, no second one starts.
  network->set(platform::NetworkInformation::Reachability::Disconnected,
               platform::NetworkInformation::TransportMedium::Unknown);
  network->set(platform::NetworkInformation::Reachability::Online,
               platform::NetworkInformation::TransportMedium::WiFi);
  // Counted from after the network changes, so the three further checks prove that the chain
  // outlived them.
  const int checks = world_->onboarding().onlineChecks(kUid);
  ASSERT_TRUE(waitUntil([&] { return world_->onboarding().onlineChecks(kUid) >= checks + 3; }));
  EXPECT_EQ(screen->runningChains(), 1);
  // Thirty seconds is the edge that still counts as online, so the chain can now finish and add
  // the device.
  world_->onboarding().setOnlineSkew(30);
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  EXPECT_EQ(requestsTo("POST", "/v1/api/user/device").size(), 1u);
  EXPECT_EQ(successes_, 1);
  platform::NetworkInformation::setShared(nullptr);
}

TEST_F(SoftApFlow, RefusedCharactersAndTheFormMarkerNeverReachTheDevice) {
  showList();
  auto device = makeDevice();
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  struct Case {
    QString ssid, password, tip;
  };
  // In a URL-encoded form "&" splits fields and "+" reads as a space, and the bytes go out as
  // typed. The marker stands between name and password: "home_SSIDPASSWORD_x" with "secret" would
  // give home_SSIDPASSWORD_x_SSIDPASSWORD_secret, which can be split in two places.
  const Case cases[] = {
      {"home&guest", "secret", platform::Strings::get("ConfigViewLanguage24")},
      {"home", "se+cret", platform::Strings::get("ConfigViewLanguage2")},
      {"home_SSIDPASSWORD_x", "secret", platform::Strings::get("ConfigViewFormMarker")},
      {"home", "a_SSIDPASSWORD_b", platform::Strings::get("ConfigViewFormMarker")},
  };
  for (const Case& c : cases) {
    enter(screen, c.ssid, c.password);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(alert()) << c.ssid.toStdString();
    EXPECT_EQ(alert()->message(), c.tip);
    EXPECT_FALSE(screen->nextButton()->isSelected());
    alert()->buttonAt(0)->click();
    // The old alert has to be gone, or the next round would find it and take it for its own.
    ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));
  }
  // Typed alone, the characters are refused as they come.
  screen->ssidTFView()->textField()->setText("home");
  screen->ssidTFView()->textField()->setFocus();
  QTest::keyClicks(screen->ssidTFView()->textField(), "&");
  EXPECT_EQ(screen->ssidTFView()->textField()->text(), "home");
  // Not even the start form was sent, so the check comes before any contact with the device.
  EXPECT_TRUE(device->bodies().empty());
}

TEST_F(SoftApFlow, NotOnTheHotspotAsksForTheWifiSettings) {
  showList();
  // The device list and the form work as usual; only the network name differs from the one SetUp()
  // gave.
  wifi_->setName("home");
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  enter(screen, "home", "secret");
  QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), platform::Strings::get("ConfigViewLanguage35"));
  EXPECT_FALSE(screen->nextButton()->isSelected());
}

TEST_F(SoftApFlow, JoiningTheHomeNetworkInTheSettingsWindowRefillsTheForm) {
  showList();
  // Stored as an earlier successful setup would have left it, so that a refill can bring back the
  // password along with the name.
  platform::UserDefaults::standard().setString("home_ap", "secret");
  auto simulated = std::make_shared<SimulatedNetworks>(QStringList{"Bellkora-0A1B", "home"});
  auto* screen = openHotspotScreen();
  ASSERT_TRUE(screen);
  // Cleared first, so that any text found later must come from a refill.
  enter(screen, "", "");
  simulated->join("Bellkora-0A1B");  // the device's hotspot never fills the form
  // Lets queued work run, because a wrong refill could arrive late and an immediate check would
  // miss it.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(screen->ssidTFView()->textField()->text(), "");
  simulated->join("home");
  ASSERT_TRUE(waitUntil([&] { return screen->ssidTFView()->textField()->text() == "home"; }));
  EXPECT_EQ(screen->pwTFView()->textField()->text(), "secret");
  // Back from the system's own settings: the app becomes active on another network.
  platform::WifiName::setShared(wifi_);
  wifi_->setName("upstairs");
  // Posted by hand, since the test program never really leaves the foreground.
  center().post(platform::Application::kDidBecomeActiveNotification);
  ASSERT_TRUE(waitUntil([&] { return screen->ssidTFView()->textField()->text() == "upstairs"; }));
}

TEST(SoftApRules, HotspotNamesAndOnlineWindow) {
  // The prefix must stand at the very start and match in case; the bare prefix with nothing after
  // it counts as well.
  EXPECT_TRUE(SecondApConfigViewController::isDeviceHotspot("Bellkora-12AB", "Bellkora"));
  EXPECT_TRUE(SecondApConfigViewController::isDeviceHotspot("Bellkora", "Bellkora"));
  EXPECT_FALSE(SecondApConfigViewController::isDeviceHotspot("bellkora-12AB", "Bellkora"));
  EXPECT_FALSE(SecondApConfigViewController::isDeviceHotspot("xBellkora-1", "Bellkora"));
  EXPECT_FALSE(SecondApConfigViewController::isDeviceHotspot("", "Bellkora"));
  // A fixed time passed in as the second argument keeps the edges exact: 30 seconds either way is
  // online, 31 is not.
  const qint64 now = 1700000000;
  auto answer = [](qint64 t) {
    return QByteArray("[{\"online_time\":") + QByteArray::number(t) + "}]";
  };
  EXPECT_TRUE(SecondApConfigViewController::isOnline(answer(now - 30), now));
  EXPECT_TRUE(SecondApConfigViewController::isOnline(answer(now + 30), now));
  EXPECT_FALSE(SecondApConfigViewController::isOnline(answer(now - 31), now));
  // Any answer not shaped like a list holding an object with a usable number means offline. The
  // two 1e30 values are valid JSON numbers far beyond 64 bits, so they must be refused before
  // being turned into a time.
  for (const char* odd :
       {"", "not json", "[]", "{\"online_time\":1}", "[{}]", "[{\"online_time\":\"x\"}]",
        "[{\"online_time\":1e30}]", "[{\"online_time\":-1e30}]"})
    EXPECT_FALSE(SecondApConfigViewController::isOnline(odd, now)) << odd;
  // Unescaped, the "&" in the uid would start a new parameter; it becomes %26 and the "=" %3D.
  EXPECT_EQ(SecondApConfigViewController::onlineUrl("A&B=C").section('?', 1),
            "uid=A%26B%3DC&online_type=21");
}

// An HTTP client may open a connection it then leaves idle (a spare kept for later): the
// simulated device still answers the other connections and stops.
TEST(SoftApDeviceServer, AnIdleConnectionHoldsUpNeitherOthersNorTheStop) {
  devsim::SoftApDevice device(devsim::SoftApDevice::Options{});
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // start() gives the port the device listens on, so it has to run before anything connects.
  address.sin_port = htons(device.start());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto connectToDevice = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  // Connected before the busy one, so a server that handled its connections one after another
  // would wait on this silent one first.
  const int idle = connectToDevice();
  const int busy = connectToDevice();
  const std::string request =
      "POST /No_content HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";
  // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end the
  // whole test program.
  ASSERT_EQ(::send(busy, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  std::string answer;
  const bool answered = waitUntil([&] {
    char bytes[512];
    // MSG_DONTWAIT returns at once when nothing has come, so waitUntil() keeps control of the time
    // limit. The answer may arrive in pieces and is collected until the blank line that ends the
    // headers.
    const ssize_t n = ::recv(busy, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) answer.append(bytes, size_t(n));
    return answer.find("\r\n\r\n") != std::string::npos;
  });
  if (!answered) ::close(idle);  // so that a stuck device can still stop
  device.stop();
  // On the good path the idle connection is still open during stop(), which is the second half of
  // what this test proves.
  if (answered) ::close(idle);
  ::close(busy);
  EXPECT_TRUE(answered);
  // rfind() with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_EQ(device.bodies(), std::vector<std::string>{"hello"});
}

}  // namespace soft_ap_test
}  // namespace onboarding::testing

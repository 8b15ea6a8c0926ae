/*
 * Runs the station-mode onboarding screen from button click to outcome, with simulated devices on
 * loopback and a simulated cloud. Each screen test opens the screen through open(), clicks the
 * button, mostly through start(), and then watches the tip card, the navigation stack, the
 * recorded cloud requests or the successes_ counter. The coding travels to the port in
 * onboarding.smartConfigPort and the reply comes back on configReplyPort, so a test that swaps the
 * device must publish the new port before it starts a run. The last test needs no screen and
 * checks static helpers.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <atomic>
#include <thread>

#include "onboarding/second_config_view_controller.h"
#include "onboarding_stage.h"
#include "platform/network_information.h"
#include "platform/strings.h"
#include "platform/testing/keyboard.h"
#include "platform/user_defaults.h"
#include "smart_config_device.h"

namespace onboarding::testing {
namespace station_mode_test {

using platform::testing::waitUntil;

// Sent back in the device's replies, then looked for in the add request and in the list.
constexpr const char* kUid = "PLSMARTCONFIG0000001";

// The station-mode screen pushed on the list, on a Wi-Fi whose gateway is this host's
// loopback, where devsim's device listens for the coding.
class StationMode : public OnboardingStage {
 protected:
  void SetUp() override {
    OnboardingStage::SetUp();
    // The fake network is made shared before any screen is opened, so a test can change the medium
    // later through network_, as the Ethernet case does.
    network_ = std::make_shared<platform::FakeNetworkInformation>();
    network_->set(platform::NetworkInformation::Reachability::Site,
                  platform::NetworkInformation::TransportMedium::WiFi);
    platform::NetworkInformation::setShared(network_);
    wifi_->setName("home");
    // Only a coding that carries this name and key makes the device join and reply. It replies
    // three times, so one run also meets duplicate replies.
    device_ = std::make_unique<devsim::SmartConfigDevice>(
        devsim::SmartConfigDevice::Options{.uid = kUid,
                                           .homeSsid = "home",
                                           .homeKey = "secret",
                                           .replyPort = platform::Config::get().configReplyPort,
                                           .replies = 3});
    setConfig("onboarding.gateway", "127.0.0.1");
    // start() returns the port the device listens on, so the device has to be running before the
    // setting can be written.
    setConfig("onboarding.smartConfigPort", std::to_string(device_->start()));
    // Type 3 and the name "Camera" come back as the "device" and "name" values of the add request,
    // the type as the string "3".
    devices::GlobalDeviceModelsManager::shareManager().setSelectedDeviceType(3);
    devices::GlobalDeviceModelsManager::shareManager().setSelectedDeviceTypeName("Camera");
  }
  void TearDown() override {
    // The fixture gives up its share of the screen before the device and the stage go. The shared
    // network is cleared last, so whatever the base class tears down still finds the fake one.
    screen_.reset();
    device_.reset();
    OnboardingStage::TearDown();
    platform::NetworkInformation::setShared(nullptr);
  }

  // Shows the list, pushes a fresh screen on it and waits until that screen is on top. With adding
  // false, moved is the device whose reply is awaited. The returned pointer is borrowed: screen_
  // keeps the screen alive even after a pop, until the next open() or TearDown() replaces or drops
  // it.
  SecondConfigViewController* open(bool adding = true, devices::DeviceModelPtr moved = nullptr) {
    showList();
    screen_ = std::make_shared<SecondConfigViewController>();
    screen_->setIsAddDevice(adding);
    screen_->setDeviceModel(std::move(moved));
    navigation_->pushViewController(screen_, false);
    auto* screen = waitForTop<SecondConfigViewController>();
    // The name is read off the main thread.
    const QString name = wifi_->currentWifiName();
    // Waiting for the name keeps a late one from overwriting text that a test types into the field
    // afterwards. It is an EXPECT because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(waitUntil([&] { return screen->ssidTFView()->textField()->text() == name; }));
    return screen;
  }
  // Returns right after the click without waiting for a result; callers wait for the outcome they
  // expect.
  void start(SecondConfigViewController* screen, const QString& password = "secret") {
    screen->pwTFView()->textField()->setText(password);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
  }

  std::shared_ptr<platform::FakeNetworkInformation> network_;
  std::unique_ptr<devsim::SmartConfigDevice> device_;
  std::shared_ptr<SecondConfigViewController> screen_;
};

TEST_F(StationMode, CodingReachesTheDeviceWhichRepliesAndIsAddedToTheList) {
  auto* screen = open();
  start(screen);
  // The coding and the reply run in real time, so this wait gets 30 seconds in place of the
  // default limit.
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  EXPECT_TRUE(device_->joined());
  // The run's name went along as the free data.
  EXPECT_EQ(QString::fromStdString(device_->freeDataName()), screen->configName());
  const auto adds = requestsTo("POST", "/v1/api/user/device");
  ASSERT_EQ(adds.size(), 1u);  // three replies, one add
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(adds[0].body)).object();
  EXPECT_EQ(body.value("uid").toString(), kUid);
  EXPECT_EQ(body.value("device").toString(), "3");
  EXPECT_EQ(body.value("name").toString(), "Camera");
  // A finished run closes its listener and drops its run object, so nothing is left to react to
  // the second and third replies.
  EXPECT_FALSE(screen->isListening());
  EXPECT_EQ(screen->firstTimeConfig(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  ASSERT_TRUE(waitUntil([&] { return listShows(kUid); }));
  // The password is remembered under the Wi-Fi name itself as the key, here "home".
  // PasswordMemoSkipsNamesTheAppWritesItself covers names that clash with other keys.
  EXPECT_EQ(platform::UserDefaults::standard().string("home"), "secret");
}

TEST_F(StationMode, KeyboardAloneTypesThePasswordAndStarts) {
  auto* screen = open();
  // QApplication::focusWidget() reports a widget only while one of the application's windows is
  // active, so the focus check below depends on this.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const platform::testing::Keyboard keys(window_.get());
  // The Wi-Fi name comes filled in; Tab passes it on the way to the password.
  ASSERT_TRUE(keys.tabTo(screen->ssidTFView()->textField()));
  keys.press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), screen->pwTFView()->textField());
  QTest::keyClicks(screen->pwTFView()->textField(), "secret");
  ASSERT_TRUE(keys.tabTo(screen->nextButton()));
  keys.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return successes_ == 1; }, 30000));
  EXPECT_TRUE(device_->joined());
}

// A device may reply as soon as the coding reaches it (a quick decode, a repeated run), and it
// replies only then: the screen must already listen when the first datagram goes out.
TEST_F(StationMode, AReplyAtTheFirstDatagramIsHeard) {
  // The simulated device makes way for a bare socket, which does not decode anything and only
  // notices that a first datagram has come.
  device_.reset();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero, so bind() lets the system choose a free port and getsockname() reads
  // it back for the setting below.
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  setConfig("onboarding.smartConfigPort", std::to_string(ntohs(address.sin_port)));
  const uint16_t replyPort = platform::Config::get().configReplyPort;
  // Stays -1 if no datagram comes, which cannot be mistaken for a port number.
  std::atomic<int> listeningAtFirst{-1};
  std::atomic<bool> done{false};
  std::thread device([&] {
    // Polling in slices of 100 ms lets the thread notice done soon after it is set, even when no
    // datagram arrives.
    pollfd wait{fd, POLLIN, 0};
    while (!done && ::poll(&wait, 1, 100) <= 0) {
    }
    if (done) return;
    // The port is sampled before the reply goes out, so it shows the state at the first datagram
    // and not one the reply brought about.
    listeningAtFirst = devlink::UDPSearchManager::shareManager().listeningPort();
    devsim::ProvisionedDevice(kUid).sendConfigReply("127.0.0.1", replyPort);
  });
  start(open());
  // The result is kept and checked after the join. An ASSERT here could return while the thread is
  // still joinable, and destroying such a std::thread ends the process.
  const bool added = waitUntil([&] { return successes_ == 1; }, 30000);
  // done must be set before join(), or a run that sends nothing would leave the thread polling for
  // good. The socket is closed only after the join because the thread still polls it.
  done = true;
  device.join();
  ::close(fd);
  EXPECT_TRUE(added);
  EXPECT_EQ(listeningAtFirst, replyPort);
}

TEST_F(StationMode, AnAddThatIsNotASuccessEndsWithTheFailureCard) {
  using Reply = devsim::CloudOnboarding::AddReply;
  for (auto reply : {Reply::NotJson, Reply::OtherWord, Reply::Dropped}) {
    SCOPED_TRACE(int(reply));
    world_->onboarding().setAddReply(reply);
    // Each pass gets a fresh device on a port of its own, so the setting is written again before
    // the screen starts.
    device_ = std::make_unique<devsim::SmartConfigDevice>(
        devsim::SmartConfigDevice::Options{.uid = kUid,
                                           .homeSsid = "home",
                                           .homeKey = "secret",
                                           .replyPort = platform::Config::get().configReplyPort});
    setConfig("onboarding.smartConfigPort", std::to_string(device_->start()));
    auto* screen = open();
    start(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->configTipsView()->isShowing(); }, 30000));
    EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
              platform::Strings::get("ConfigViewLanguage14"));
    // The device did answer here, so the screen leaves for the list even though the add failed.
    // After a timeout it stays, as NoReplyTimesOutAndTheScreenStays shows.
    ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
    EXPECT_EQ(successes_, 0);
  }
}

TEST_F(StationMode, MovingEndsOnlyOnTheMovedDevicesReplyWithoutAnAdd) {
  auto moved = std::make_shared<devices::DeviceModel>();
  moved->uuid = "PLMOVED0000000000001";
  auto* screen = open(false, moved);
  start(screen);
  // By now the device has joined and replies with kUid, which is not the uuid of the model being
  // moved.
  ASSERT_TRUE(waitUntil([&] { return device_->joined(); }, 30000));
  platform::testing::quietFor(300);  // the replies' hop over loopback takes far less
  // Still listening means the replies with the other uid were passed over and did not end the run.
  EXPECT_TRUE(screen->isListening());
  devsim::ProvisionedDevice(moved->uuid.toStdString())
      .sendConfigReply("127.0.0.1", platform::Config::get().configReplyPort);
  ASSERT_TRUE(waitUntil([&] { return screen->configTipsView()->isShowing(); }));
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewLanguage13"));
  // The moved device ends the run with a tip of its own, without a cloud add and without counting
  // as a success.
  EXPECT_TRUE(requestsTo("POST", "/v1/api/user/device").empty());
  EXPECT_EQ(successes_, 0);
}

TEST_F(StationMode, NoReplyTimesOutAndTheScreenStays) {
  // A shorter tick brings the run's timeout within the default limit of waitUntil.
  setConfig("onboarding.tickMs", "20");
  // The device's home network has another name, so it hears the coding but never joins or replies.
  device_ = std::make_unique<devsim::SmartConfigDevice>(
      devsim::SmartConfigDevice::Options{.homeSsid = "elsewhere", .homeKey = ""});
  setConfig("onboarding.smartConfigPort", std::to_string(device_->start()));
  auto* screen = open();
  start(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->configTipsView()->isShowing(); }));
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewLanguage14"));
  EXPECT_FALSE(screen->nextButton()->isSelected());
  EXPECT_EQ(screen->firstTimeConfig(), nullptr);
  EXPECT_EQ(top(), screen);
}

TEST_F(StationMode, NoGatewayReportsAStartFailureAndStaysIdle) {
  setConfig("onboarding.gateway", "");  // this network has no default route
  auto* screen = open();
  start(screen);
  // There is no wait here: the failure has to be on screen by the time the click returns.
  ASSERT_TRUE(screen->configTipsView()->isShowing());
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewLanguage14"));
  EXPECT_FALSE(screen->nextButton()->isSelected());
  EXPECT_FALSE(screen->isListening());
  EXPECT_FALSE(screen->indictatorView()->isVisible());
}

TEST_F(StationMode, TooLongNameOrKeyIsRefusedWithItsTip) {
  auto* screen = open();
  // 33 letters are one more than the 32 bytes an 802.11 network name can hold.
  screen->ssidTFView()->textField()->setText(QString(33, 'n'));
  start(screen);
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewSsidTooLong"));
  EXPECT_FALSE(screen->nextButton()->isSelected());
  // The first tip must be gone before the next click, so that the text checked below belongs to
  // the key.
  screen->configTipsView()->hide();
  ASSERT_TRUE(waitUntil([&] { return !screen->configTipsView()->isVisible(); }));
  // With a valid name restored, only the 65-character key is left to refuse, one past the 64 hex
  // digits of a raw WPA key.
  screen->ssidTFView()->textField()->setText("home");
  start(screen, QString(65, 'k'));
  EXPECT_EQ(screen->configTipsView()->tipsLabel()->text(),
            platform::Strings::get("ConfigViewKeyTooLong"));
}

TEST_F(StationMode, LeavingMidRunStopsItAndALateReplyAddsNothing) {
  auto* screen = open();
  // This device never replies, so the run cannot finish by itself before the screen is popped.
  device_ = std::make_unique<devsim::SmartConfigDevice>(
      devsim::SmartConfigDevice::Options{.homeSsid = "elsewhere", .homeKey = ""});
  setConfig("onboarding.smartConfigPort", std::to_string(device_->start()));
  start(screen);
  ASSERT_TRUE(screen->isListening());
  // At least one datagram must have arrived, otherwise the pop would not be interrupting a run
  // that is really sending.
  ASSERT_TRUE(waitUntil([&] { return device_->datagrams() > 0; }));
  navigation_->popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return !screen->isListening(); }));
  EXPECT_EQ(screen->firstTimeConfig(), nullptr);
  // The device reads more slowly than the coding is sent: count what was on its way first.
  ASSERT_TRUE(device_->settle());
  const uint64_t heard = device_->datagrams();
  devsim::ProvisionedDevice(kUid).sendConfigReply("127.0.0.1",
                                                  platform::Config::get().configReplyPort);
  platform::testing::quietFor(300);  // far more than the hop over loopback
  // An unchanged count shows that sending has stopped, and the empty request list shows that the
  // late reply was not acted on.
  EXPECT_EQ(device_->datagrams(), heard);
  EXPECT_TRUE(requestsTo("POST", "/v1/api/user/device").empty());
}

TEST_F(StationMode, PasswordMemoSkipsNamesTheAppWritesItself) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("userToken", "session-token");
  // Since the password is stored under the Wi-Fi name, a network called "userToken" could
  // otherwise replace the session token with "guessme".
  for (const char* name : {"userToken", "password", ""}) {
    wifi_->setName(name);
    auto* screen = open();
    screen->ssidTFView()->textField()->setText(name);
    screen->pwTFView()->textField()->setText("guessme");
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    navigation_->popViewController(false);
  }
  EXPECT_EQ(defaults.string("userToken"), "session-token");
  EXPECT_NE(defaults.string("password"), "guessme");
}

TEST_F(StationMode, NotOnWifiAsksFirstAndSendsNothing) {
  network_->set(platform::NetworkInformation::Reachability::Site,
                platform::NetworkInformation::TransportMedium::Ethernet);
  auto* screen = open();
  start(screen);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), platform::Strings::get("ConfigViewLanguage15"));
  // Answering with the first button must release the start button without a run having been
  // created.
  alert()->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->nextButton()->isSelected(); }));
  EXPECT_EQ(screen->firstTimeConfig(), nullptr);
}

TEST(StationModeRules, FreeDataAndSearchRequest) {
  // The second byte is the length of the text: 0x0b is 11, the number of digits in "17000000001".
  // The literal is split because a hex escape takes in every hex digit that follows, so the
  // leading 1 would otherwise become part of it.
  EXPECT_EQ(SecondConfigViewController::freeData("17000000001"), QByteArray("\x03\x0b"
                                                                            "17000000001"));
  // An empty name gives no bytes at all, not a header with length zero.
  EXPECT_EQ(SecondConfigViewController::freeData(""), QByteArray());
  const auto param = SecondConfigViewController::searchParam();
  EXPECT_EQ(param.command, "client_search");
  EXPECT_EQ(param.code, "RAZEVARA2");
  EXPECT_EQ(param.index, 100);
  EXPECT_EQ(param.status, "config");
}

}  // namespace station_mode_test
}  // namespace onboarding::testing

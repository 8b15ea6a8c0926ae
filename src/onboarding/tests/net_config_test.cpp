/*
 * Follows a device from its announcement on the network to its place in the app's list. The first
 * tests check how discovery matches names and picks addresses. The rest drive the real setup
 * screen: it sends the Wi-Fi name, the password and a generated name to a simulated device, which
 * joins and is announced through ScriptedBrowser under that name. Discovery then posts a found
 * notice, and the screen asks the address for its uid over UDP and registers the answer. Notices
 * are handled on the main queue, so tests drain it or wait before they check.
 */
#include "link/udp_command_exchange.h"
#include "onboarding/net_config_view_controller.h"
#include "onboarding/smart_config_discover_mdns.h"
#include "onboarding_stage.h"
#include "platform/network_information.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"
#include "smart_config_device.h"
#include "udp_command_responder.h"

namespace onboarding::testing {
namespace net_config_test {

using platform::testing::waitUntil;
using Family = ResolvedService::Address::Family;

ResolvedService service(const QString& name, std::vector<ResolvedService::Address> addresses = {},
                        std::map<QString, QByteArray> txt = {}) {
  return {name, std::move(txt), std::move(addresses)};
}

// With a name expected, only the piece after the last @ decides, and it must be equal to the whole
// expected name. With none expected, the srcvers entry decides instead and must be the known
// version.
TEST(Discovery, MatchesTheExpectedNameOrTheDevicesVersion) {
  struct Case {
    const char* what;
    ResolvedService service;
    QString expected;
    bool matches;
  };
  const std::map<QString, QByteArray> version{{"srcvers", "1D90645"}};
  const Case cases[] = {
      {"piece after the last @", service("Porch cam@17000000001"), "17000000001", true},
      {"several @: the last piece only", service("a@17000000001@other"), "17000000001", false},
      {"no @: the whole name", service("17000000001"), "17000000001", true},
      {"a piece that only starts with it", service("cam@170000000012"), "17000000001", false},
      {"letter case counts", service("cam@Door"), "door", false},
      {"the version without a name expected", service("cam@x", {}, version), "", true},
      {"another version", service("cam@x", {}, {{"srcvers", "1D90646"}}), "", false},
      {"no version", service("cam@x"), "", false},
      {"the version does not stand in for the name", service("cam@x", {}, version), "y", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SmartConfigDiscoverMDNS::matches(c.service, c.expected), c.matches) << c.what;
  // Entries with port 0 or of another family are passed over, which leaves the IPv4 one here.
  EXPECT_EQ(
      SmartConfigDiscoverMDNS::resolveAddress(
          {{Family::IPv4, "10.0.0.5", 80}, {Family::IPv6, "fe80::1", 0}, {Family::Other, "x", 80}}),
      "10.0.0.5");
  // With two usable addresses the later one is taken, here the IPv6 one. The fixture lists its
  // IPv4 address last, so that the screen gets one it can query.
  EXPECT_EQ(SmartConfigDiscoverMDNS::resolveAddress(
                {{Family::IPv4, "10.0.0.5", 80}, {Family::IPv6, "fe80::1", 80}}),
            "fe80::1");
  // Only a complete dotted IPv4 address counts, with each part at most 255. Host names are not
  // looked up.
  EXPECT_TRUE(NetConfigViewController::isQueryableAddress("10.0.0.5"));
  for (const char* odd : {"", "fe80::1", "10.0.0", "host.local", "10.0.0.256"})
    EXPECT_FALSE(NetConfigViewController::isQueryableAddress(odd)) << odd;
}

TEST(Discovery, AnnouncesEachInstanceOnce) {
  int found = 0;
  // The address of the counter identifies the observer. It has to be removed before the test ends,
  // because the callback refers to this local variable.
  platform::NotificationCenter::defaultCenter().addObserver(
      &found, platform::notifications::deviceFound,
      [&](const platform::Notification&) { ++found; });
  auto& discovery = SmartConfigDiscoverMDNS::getInstance();
  discovery.startMDNSDiscovery("42");
  discovery.netServiceDidResolveAddress(service("cam@42", {{Family::IPv4, "10.0.0.5", 80}}));
  discovery.netServiceDidResolveAddress(service("cam@42", {{Family::IPv4, "10.0.0.6", 80}}));
  discovery.netServiceDidResolveAddress(service("other@42", {{Family::IPv4, "10.0.0.7", 80}}));
  EXPECT_EQ(found, 2);
  const QVariantMap record =
      SmartConfigGlobalConfig::getInstance().getDevices().value("cam@42").toMap();
  EXPECT_EQ(record.value("url").toString(), "10.0.0.6");
  EXPECT_TRUE(record.value("recent").toBool());
  discovery.stopMDNSDiscovery();
  platform::NotificationCenter::defaultCenter().removeObserver(&found);
}

// Stands in for the system's DNS-SD: the devices it knows are announced as they join.
class ScriptedBrowser : public ServiceBrowser {
 public:
  // Static because the code under test makes the browsers through the factory, and the tests never
  // hold one. Static data also outlives a test, so SetUp has to clear this list.
  static inline std::vector<ResolvedService> announced;
  static inline std::vector<ScriptedBrowser*> running;
  // Takes the browser off the running list, which would otherwise keep a pointer to a destroyed
  // object.
  ~ScriptedBrowser() override { stop(); }
  void startBrowsing(const QString&, Resolved resolved) override {
    resolved_ = std::move(resolved);
    // Joins the list for later announcements and then replays the earlier ones, so it makes no
    // difference whether the device or the search came first.
    running.push_back(this);
    for (const auto& s : announced) resolved_(s);
  }
  // Does nothing for a browser that is not running, so the destructor may call it after an
  // explicit stop.
  void stop() override { std::erase(running, this); }
  static void announce(const ResolvedService& s) {
    announced.push_back(s);
    for (auto* browser : running) browser->resolved_(s);
  }

 private:
  Resolved resolved_;
};

constexpr const char* kUid = "PLNETCONFIG000000001";

class NetConfig : public OnboardingStage {
 protected:
  void SetUp() override {
    OnboardingStage::SetUp();
    ScriptedBrowser::announced.clear();
    // Has to be in place before a screen starts a search, since that is when browsers are made.
    ServiceBrowser::setFactory([] { return std::make_unique<ScriptedBrowser>(); });
    network_ = std::make_shared<platform::FakeNetworkInformation>();
    network_->set(platform::NetworkInformation::Reachability::Site,
                  platform::NetworkInformation::TransportMedium::WiFi);
    platform::NetworkInformation::setShared(network_);
    wifi_->setName("home");
    responder_ = std::make_unique<devsim::UdpCommandResponder>(kUid);
    platform::ConfigValues values = configured_;
    // Port 0 leaves the choice to the responder, and the port it returns is the one the screen
    // will query.
    values.udpCommandPort = responder_->start("127.0.0.1", 0);
    configured_ = values;
    setConfig("onboarding.gateway", "127.0.0.1");
    startDevice();
  }
  // A fresh device on a port of its own, which the screen then sends to.
  void startDevice() {
    device_ = std::make_unique<devsim::SmartConfigDevice>(
        devsim::SmartConfigDevice::Options{.homeSsid = "home", .homeKey = "secret"});
    setConfig("onboarding.smartConfigPort", std::to_string(device_->start()));
    // Joined, the device announces itself under the name it was given.
    auto* device = device_.get();
    // The name is known only after the device has decoded the stream, so it is read at the join.
    // The announcement goes through the main queue because the browser's static lists have no
    // lock. The task holds a copy of the name, not the device, which may be gone when it runs.
    device_->setOnJoined([device] {
      const QString name = QString::fromStdString(device->freeDataName());
      platform::MainQueue::async([name] {
        ScriptedBrowser::announce(
            service("Porchlight doorbell@" + name,
                    {{Family::IPv6, "fe80::2", 80}, {Family::IPv4, "127.0.0.1", 80}}));
      });
    });
  }
  // The screen goes first, because it may still be sending to the device or querying the
  // responder. The factory and the network state are global, so they are reset for the tests that
  // follow.
  void TearDown() override {
    screen_.reset();
    device_.reset();
    responder_.reset();
    OnboardingStage::TearDown();
    ServiceBrowser::setFactory(nullptr);
    platform::NetworkInformation::setShared(nullptr);
  }
  NetConfigViewController* open() {
    // Puts the list beneath the screen, so that there is something to return to once a device has
    // been added.
    showList();
    screen_ = std::make_shared<NetConfigViewController>();
    navigation_->pushViewController(screen_, false);
    return waitForTop<NetConfigViewController>();
  }

  std::shared_ptr<platform::FakeNetworkInformation> network_;
  std::unique_ptr<devsim::UdpCommandResponder> responder_;
  std::unique_ptr<devsim::SmartConfigDevice> device_;
  std::shared_ptr<NetConfigViewController> screen_;
};

TEST_F(NetConfig, FoundByNameAskedForItsUidAndAddedByTheList) {
  int registered = 0;
  center().addObserver(&registered, platform::notifications::registerDeviceSuccess,
                       [&](const platform::Notification&) { ++registered; });
  auto* screen = open();
  ASSERT_TRUE(screen);
  // The name field is filled from the Wi-Fi name given in SetUp; only the password is typed.
  EXPECT_EQ(screen->ssidTF()->text(), "home");
  screen->pwdTF()->setText("secret");
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 30000));
  EXPECT_EQ(alert()->message(), platform::Strings::get("setVCLanguage18"));
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(screen->queries(), 1);
  // One query repeats its request until it is answered, so the responder may count several.
  EXPECT_GE(responder_->requests(), 1);
  // Its thread is joined once the answer is in, not left for the screen's end.
  EXPECT_TRUE(waitUntil([&] { return !screen->isQuerying(); }));
  EXPECT_EQ(QString::fromStdString(device_->freeDataName()).size(), 11);
  // Dismissing the alert leads back to the list, which must then show the uid from the responder,
  // not the announced name.
  alert()->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return top() == list_.get(); }));
  ASSERT_TRUE(waitUntil([&] { return listShows(kUid); }));
  center().removeObserver(&registered);
}

TEST_F(NetConfig, AnnouncementsWithoutIPv4OrAfterTheRunStartNoQuery) {
  // Turns off the device's own announcement, so that the only ones are those made below.
  device_->setOnJoined({});
  auto* screen = open();
  ASSERT_TRUE(screen);
  screen->pwdTF()->setText("secret");
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return device_->joined(); }, 30000));
  const QString name = QString::fromStdString(device_->freeDataName());
  // The name fits this run, so discovery accepts it, but an IPv6 address cannot be queried and the
  // search must go on.
  ScriptedBrowser::announce(service("cam@" + name, {{Family::IPv6, "fe80::2", 80}}));
  // Lets the notice be handled first. Without this, zero queries could simply mean that it was
  // still waiting.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(screen->isSearching());
  EXPECT_EQ(screen->queries(), 0);
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);  // stops the run
  EXPECT_FALSE(screen->isSearching());
  // This address could be queried, and the responder listens there, so the stopped run is the only
  // thing that prevents a query.
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::deviceFound, nullptr,
      {{platform::notifications::deviceFoundKey, "127.0.0.1"}});
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(screen->queries(), 0);
}

TEST_F(NetConfig, NothingFoundEndsTheRunAtTheTimeOut) {
  // Set before the screen opens. Ticks of 10 ms let the count reach its limit quickly, while the
  // limit itself stays the real one.
  setConfig("onboarding.tickMs", "10");
  device_->setOnJoined({});
  auto* screen = open();
  ASSERT_TRUE(screen);
  screen->pwdTF()->setText("secret");
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 30000));
  EXPECT_EQ(alert()->message(), platform::Strings::get("setVCLanguage19"));
  EXPECT_EQ(screen->timeOutCount(), NetConfigViewController::kConfigTimeout);
  EXPECT_FALSE(screen->startButton()->isSelected());
  EXPECT_FALSE(screen->progressView()->isVisible());
}

// Passwords are stored in the user defaults under the network's name, the same space that holds
// the app's own entries. A network called userToken would overwrite the session token, so such
// names are not remembered, though setup still starts for them. An ordinary name like upstairs is.
TEST_F(NetConfig, PasswordMemoSkipsNamesTheAppWritesItself) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("userToken", "session-token");
  auto* screen = open();
  ASSERT_TRUE(screen);
  struct Case {
    const char* ssid;
    QString remembered;  // under the name afterwards
  };
  for (const Case& c :
       {Case{"userToken", "session-token"}, Case{"password", ""}, Case{"upstairs", "guessme"}}) {
    screen->ssidTF()->setText(c.ssid);
    screen->pwdTF()->setText("guessme");
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->startButton()->isSelected()) << c.ssid;
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);  // stops the run
    EXPECT_EQ(defaults.string(c.ssid), c.remembered) << c.ssid;
  }
}

TEST_F(NetConfig, AFindQueuedInTheLastRunLeavesTheNextRunGoing) {
  // With no device listening, the first run finds nothing by itself, and the notice posted below
  // is its only find.
  device_.reset();
  auto* screen = open();
  ASSERT_TRUE(screen);
  screen->pwdTF()->setText("secret");
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  ASSERT_TRUE(screen->isTransmitting());
  // Found in this run, handled on the main queue only after the next run has started.
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::deviceFound, nullptr,
      {{platform::notifications::deviceFoundKey, "127.0.0.1"}});
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);  // stops the run
  // Only the next run's stream reaches a device, so the device it finds carries that run's name.
  startDevice();
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);  // and starts the next at once
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(screen->isSearching());
  EXPECT_TRUE(screen->isTransmitting());
  EXPECT_EQ(screen->queries(), 0);
  // The second run goes on to find the device itself.
  ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 30000));
  EXPECT_EQ(alert()->message(), platform::Strings::get("setVCLanguage18"));
  EXPECT_EQ(screen->queries(), 1);
}

TEST_F(NetConfig, TheQueryWaitsAtLeastOneSecondAndTakesALateAnswer) {
  struct Elapsed {
    int seconds;
    int timeOut;
  };
  // The time left is 120 minus the elapsed seconds, but at least 1: 100 gives 20, 119 gives 1, and
  // 150 gives 1 where the subtraction alone would give -30.
  for (const Elapsed& e : {Elapsed{0, 120}, {100, 20}, {119, 1}, {120, 1}, {150, 1}})
    EXPECT_EQ(NetConfigViewController::queryTimeOut(e.seconds), e.timeOut) << e.seconds;

  // The query found at the very end of a run: requests go out every interval, so a device
  // silent for half a second's worth of them still counts, and one never answering is asked
  // for a whole second's worth before the query gives up.
  const int timeOut =
      NetConfigViewController::queryTimeOut(NetConfigViewController::kConfigTimeout);
  const int perSecond = 1000 / devlink::UdpCommandExchange::kSendIntervalMs;
  std::vector<uint8_t> request(40, 0);
  request[0] = 100;
  request[4] = 8;
  struct Case {
    const char* what;
    devsim::UdpCommandResponder::Answer answer;
    int result;
    int answers;
  };
  const Case cases[] = {
      {"answers after half a second", devsim::UdpCommandResponder::Answer::Uid,
       devlink::UdpCommandExchange::Answered, 1},
      {"never answers", devsim::UdpCommandResponder::Answer::Silent,
       devlink::UdpCommandExchange::TimedOut, 0},
  };
  for (const Case& c : cases) {
    devsim::UdpCommandResponder device(kUid);
    // Each row has its own responder on a new port, so the request counts start from zero. The
    // config must hold that port before the exchange is made.
    configured_.udpCommandPort = device.start("127.0.0.1", 0);
    platform::Config::set(configured_);
    device.setAnswer(c.answer);
    // Ignores the first half second's worth of requests, so an answer proves that the exchange
    // kept asking.
    device.setUnansweredRequests(perSecond / 2);
    std::vector<std::string> uids;
    devlink::UdpCommandExchange exchange([&](const std::string& uid) { uids.push_back(uid); });
    ASSERT_GE(exchange.createUDPClient(), 0);
    EXPECT_EQ(exchange.sendData(request, "127.0.0.1", timeOut), c.result) << c.what;
    EXPECT_EQ(int(uids.size()), c.answers) << c.what;
    if (c.answers) {
      EXPECT_EQ(uids[0], kUid);
      // More than the ignored number, since the request that was answered comes after them.
      EXPECT_GT(device.requests(), perSecond / 2) << c.what;
    } else {
      // Waits because the last requests may still be on their way to the responder's count when
      // sendData returns.
      EXPECT_TRUE(waitUntil([&] { return device.requests() >= perSecond; })) << c.what;
    }
  }
}

TEST_F(NetConfig, NoGatewayShowsTheSetUpFailure) {
  // Set before the start, because the sender refuses to be made without a gateway.
  setConfig("onboarding.gateway", "");
  auto* screen = open();
  ASSERT_TRUE(screen);
  screen->pwdTF()->setText("secret");
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  // Checked without waiting: the refusal comes while the click is being handled, before anything
  // is sent.
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), platform::Strings::get("setVCLanguage17"));
}

}  // namespace net_config_test
}  // namespace onboarding::testing

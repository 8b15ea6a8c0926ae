/*
 * Exercises the Bluetooth camera manager against a simulated radio reached over loopback. Calls on
 * the manager lead to link requests and written frames, which the radio records, and to
 * notifications, which the fixture collects in posted_ in order of arrival. A test usually scans,
 * waits until a camera is ready, asks for the Wi-Fi list or sends credentials, and then compares
 * both records. Everything is asynchronous, so checks that something happened wait for it, and
 * checks that nothing happened first let a quiet period pass.
 */
#include "onboarding/zb_ble_manager.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "ble_radio.h"
#include "onboarding/ble_package.h"
#include "platform/config.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/testing/wait.h"

namespace onboarding {
namespace {

namespace names = platform::notifications;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// Passed to setTimings() in this order: the delay before a lone camera is connected, the interval
// at which the list is rebuilt, and the time allowed for a Wi-Fi list. The quiet periods below are
// multiples of these, such as 3 * 300 = 900 ms.
constexpr int kConnectMs = 300;
constexpr int kRefreshMs = 800;
constexpr int kListTimeoutMs = 600;

devsim::BleCameraOptions camera(const std::string& id, const std::string& name) {
  devsim::BleCameraOptions options;
  options.identifier = id;
  options.name = name;
  // The quiet period in AcceptedCredentialsOncePerLinkThenStop is written as 3 * 20 to outlast
  // this delay, so the two have to change together.
  options.answerDelayMs = 20;
  return options;
}

// A manager of its own on a radio of its own, with short timers, and the notifications it posts.
class BleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The radio starts first because its port is part of the address that the manager's
    // configuration needs.
    const uint16_t port = radio_.start();
    auto values = platform::Config::get();
    values.extra["ble.radio"] = "127.0.0.1:" + std::to_string(port);
    values.extra.erase("ble.backend");
    platform::Config::set(values);
    manager_ = std::make_unique<ZbBLEManager>();
    manager_->setTimings({kConnectMs, kRefreshMs, kListTimeoutMs});
    for (const char* name :
         {names::EVENT_DISCOVER_PERIPHERAL_NOTIFY, names::EVENT_REFRESHPERIPHREALLIST_NOTIFY,
          names::EVENT_CONNECTED_PERIPHERAL_NOTIFY, names::EVENT_READYREADANDWRITE_DATA_NOTIFY,
          names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY, names::EVENT_DIDUPDATELOCALNAME_NOTIFY,
          names::EVENT_GETWIFILIST_SUCCESSFULLY_NOTIFY, names::EVENT_GETWIFILIST_COMPLETE_NOTIFY,
          names::EVENT_GETWIFILIST_TIMEOUT_NOTIFY, names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY,
          names::EVENT_CONGIF_FAILURE_NOTIFY, names::EVENT_CHECKSUM_FAILURE_NOTIFY}) {
      // All observers are registered under this fixture, so the single removeObserver(this) in
      // TearDown() removes the whole set.
      center().addObserver(this, name, [this](const platform::Notification& n) {
        posted_.push_back({n.name, n.userInfo});
      });
    }
  }
  void TearDown() override {
    // Observers go first, so nothing posted while the manager is being destroyed reaches the
    // fixture. The radio stops last, when the manager no longer uses it.
    center().removeObserver(this);
    manager_.reset();
    radio_.stop();
  }
  static platform::NotificationCenter& center() {
    return platform::NotificationCenter::defaultCenter();
  }
  int count(const char* name) const {
    int n = 0;
    // The stored name is a std::string, so this compares text and not pointers, and each match
    // adds one.
    for (const auto& p : posted_) n += p.name == name;
    return n;
  }
  std::vector<QVariantMap> infos(const char* name) const {
    std::vector<QVariantMap> out;
    for (const auto& p : posted_)
      if (p.name == name) out.push_back(p.info);
    return out;
  }
  // Succeeds once at least this many have been posted since the test began or posted_ was last
  // cleared. A second link therefore waits for 2, and a test that forbids extras also checks
  // count().
  bool waitFor(const char* name, int times = 1) {
    return waitUntil([&] { return count(name) >= times; });
  }
  std::vector<std::string> framesOfType(const std::string& id, uint8_t type) const {
    std::vector<std::string> out;
    // The type is the byte at index 5: in the stop frame abcd010300acb0000a0d that is 0xac.
    // Shorter frames are skipped to keep the index in range, and the cast is needed because a
    // plain char may be signed and would then never equal 0xAA.
    for (const auto& frame : radio_.written(id))
      if (frame.size() > 5 && uint8_t(frame[5]) == type) out.push_back(frame);
    return out;
  }
  // One camera in range, connected by the manager itself and ready.
  void readyWithOne(devsim::BleCameraOptions options = camera("AA:00", "CAM-1")) {
    radio_.addCamera(options);
    manager_->startScan();
    // A failed ASSERT leaves only this helper, with the failure recorded; the calling test carries
    // on.
    ASSERT_TRUE(waitFor(names::EVENT_READYREADANDWRITE_DATA_NOTIFY));
  }
  // Credentials that the simulated camera accepts; the refusal test keeps the name and changes the
  // password.
  QVariantMap home() const { return {{"ssid", "home"}, {"password", "secret"}, {"sec_type", 4}}; }

  struct Posted {
    std::string name;
    QVariantMap info;
  };
  devsim::BleRadio radio_;
  std::unique_ptr<ZbBLEManager> manager_;
  std::vector<Posted> posted_;
};

TEST_F(BleManagerTest, AloneInRangeACameraIsConnectedByItself) {
  // Neither name qualifies: "cam1" is in lower case and "XCAM" does not begin with CAM. They must
  // not count as company either, or the one real match would not be connected by itself.
  radio_.addCamera(camera("AA:01", "cam1"));
  radio_.addCamera(camera("AA:02", "XCAM"));
  readyWithOne(camera("AA:00", "CAM-1"));
  ASSERT_EQ(manager_->peripherals().size(), 1);
  EXPECT_EQ(manager_->peripherals().front().name, "CAM-1");
  EXPECT_EQ(manager_->chosenPeripheral(), "AA:00");
  EXPECT_EQ(radio_.linkRequests(), std::vector<std::string>{"CONNECT AA:00"});
  EXPECT_EQ(count(names::EVENT_CONNECTED_PERIPHERAL_NOTIFY), 1);
}

TEST_F(BleManagerTest, TwoCamerasWaitForAChoiceAndTheListIsRebuilt) {
  radio_.addCamera(camera("AA:01", "CAM-1"));
  radio_.addCamera(camera("AA:02", "CAM-2"));
  manager_->startScan();
  ASSERT_TRUE(waitFor(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY, 2));
  EXPECT_EQ(manager_->peripherals().size(), 2);
  // 900 ms is well past the 300 ms after which a lone camera would have been connected.
  quietFor(3 * kConnectMs);  // the auto-connect delay
  EXPECT_TRUE(radio_.linkRequests().empty());
  ASSERT_TRUE(waitFor(names::EVENT_REFRESHPERIPHREALLIST_NOTIFY, 2));
  // A refresh builds the list anew, so it may be short for a moment until both cameras have been
  // found again.
  ASSERT_TRUE(waitUntil([&] { return manager_->peripherals().size() == 2; }));
  EXPECT_TRUE(radio_.linkRequests().empty());
  manager_->stopScan();
  EXPECT_TRUE(manager_->peripherals().isEmpty());
  // stopScan() has to end the refresh timer as well: over the next 2400 ms, three full intervals,
  // this count may not move.
  const int refreshes = count(names::EVENT_REFRESHPERIPHREALLIST_NOTIFY);
  quietFor(3 * kRefreshMs);  // the refresh timer
  EXPECT_EQ(count(names::EVENT_REFRESHPERIPHREALLIST_NOTIFY), refreshes);
}

TEST_F(BleManagerTest, ChoosingAnotherCameraCancelsOneStillConnecting) {
  radio_.addCamera(camera("AA:01", "CAM-1"));
  radio_.addCamera(camera("AA:02", "CAM-2"));
  manager_->startScan();
  ASSERT_TRUE(waitFor(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY, 2));
  // The two calls follow each other without a wait, so the first link is still being set up when
  // the second camera is chosen.
  manager_->connectPeripheral("AA:01");
  manager_->connectPeripheral("AA:02");
  ASSERT_TRUE(waitFor(names::EVENT_READYREADANDWRITE_DATA_NOTIFY));
  quietFor(100);  // the radio's answer to the cancel, over loopback
  const std::vector<std::string> requests = {"CONNECT AA:01", "CANCEL AA:01", "CONNECT AA:02"};
  EXPECT_EQ(radio_.linkRequests(), requests);
  // Giving up an unfinished attempt is not reported as a disconnection, since that link never came
  // up.
  EXPECT_EQ(count(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY), 0);
  EXPECT_EQ(manager_->peripheralState("AA:02"), platform::BleCentral::Connected);
  EXPECT_TRUE(manager_->startConfigWithWifiInfo(home()));
}

TEST_F(BleManagerTest, WifiListOneRequestAtATime) {
  struct Case {
    int pieceSize;
    bool junk;
  };
  // The radio's answer is cut into pieces of 20, 26, 1 and 16 bytes, the last with junk added, so
  // the manager has to join frames across pieces and skip what does not belong.
  for (const Case c : {Case{20, false}, Case{26, false}, Case{1, false}, Case{16, true}}) {
    SCOPED_TRACE(c.pieceSize);
    radio_.setPieceSize(c.pieceSize);
    radio_.setJunk(c.junk);
    posted_.clear();
    // Only the first pass connects; later passes reuse the link. The radio's record therefore
    // keeps growing, and requests are counted from before.
    if (manager_->chosenPeripheral().isEmpty()) readyWithOne();
    const auto before = framesOfType("AA:00", 0xAA).size();
    manager_->getWifiList();
    manager_->getWifiList();
    EXPECT_TRUE(manager_->gettingWifiList());
    ASSERT_TRUE(waitFor(names::EVENT_GETWIFILIST_COMPLETE_NOTIFY));
    EXPECT_FALSE(manager_->gettingWifiList());
    // Two calls but one new frame: a request made while another is pending is not sent.
    EXPECT_EQ(framesOfType("AA:00", 0xAA).size(), before + 1);
    const auto entries = infos(names::EVENT_GETWIFILIST_SUCCESSFULLY_NOTIFY);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value("ssid"), "home");
    EXPECT_EQ(entries[1].value("rssi").toInt(), -60);
    EXPECT_EQ(entries[2].value("sec_type").toUInt(), 0u);
    // Each network comes as a notification of its own, and the completion must follow the last of
    // them.
    EXPECT_EQ(posted_.back().name, names::EVENT_GETWIFILIST_COMPLETE_NOTIFY);
  }
}

TEST_F(BleManagerTest, AListThatNeverEndsTimesOutAndANewLinkAllowsANewRequest) {
  auto quiet = camera("AA:00", "CAM-1");
  // With no networks the camera never finishes a list, which leaves the timeout as the way out.
  quiet.networks.clear();
  readyWithOne(quiet);
  manager_->getWifiList();
  ASSERT_TRUE(waitFor(names::EVENT_GETWIFILIST_TIMEOUT_NOTIFY));
  EXPECT_FALSE(manager_->gettingWifiList());
  manager_->getWifiList();
  // The second request is still pending when the link goes, and the disconnection has to clear
  // that state or the request on the new link would be held back.
  manager_->disconnectPeripheral();
  ASSERT_TRUE(waitFor(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY));
  EXPECT_FALSE(manager_->gettingWifiList());
  manager_->connectPeripheral("AA:00");
  ASSERT_TRUE(waitFor(names::EVENT_READYREADANDWRITE_DATA_NOTIFY, 2));
  manager_->getWifiList();
  // One frame timed out, one was cut off by the disconnect and one went over the new link, which
  // makes three.
  ASSERT_TRUE(waitUntil([&] { return framesOfType("AA:00", 0xAA).size() == 3; }));
}

TEST_F(BleManagerTest, AcceptedCredentialsOncePerLinkThenStop) {
  readyWithOne();
  ASSERT_TRUE(manager_->startConfigWithWifiInfo(home()));
  ASSERT_TRUE(waitFor(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY));
  EXPECT_EQ(
      infos(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY)[0].value(names::EVENT_CONFIG_SUCCESSFULLY_KEY),
      "PLBLECAMERA000000001");
  // The stop frame went before the notice; the radio hears it a moment later.
  ASSERT_TRUE(waitUntil([&] { return radio_.written("AA:00").size() >= 2; }));
  const auto written = radio_.written("AA:00");
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(QByteArray::fromStdString(written[0]), *BlePackage::configRequest(home()));
  EXPECT_EQ(QByteArray::fromStdString(written[1]), QByteArray::fromHex("abcd010300acb0000a0d"));
  // The camera answers a second configure frame too; the link has had its success.
  ASSERT_TRUE(manager_->startConfigWithWifiInfo(home()));
  ASSERT_TRUE(waitUntil([&] { return radio_.written("AA:00").size() == 3; }));
  quietFor(3 * 20);  // the camera's answer delay
  EXPECT_EQ(count(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY), 1);
  EXPECT_EQ(radio_.written("AA:00").size(), 3u);  // no second stop frame
  // A camera dropping the link after its success raises nothing.
  manager_->disconnectPeripheral();
  // The state is polled because no notification is expected here that could be waited for.
  ASSERT_TRUE(waitUntil([&] { return manager_->peripheralState("AA:00") == 0; }));
  quietFor(100);
  EXPECT_EQ(count(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY), 0);
  // A new link accepts a success again.
  manager_->connectPeripheral("AA:00");
  ASSERT_TRUE(waitFor(names::EVENT_READYREADANDWRITE_DATA_NOTIFY, 2));
  ASSERT_TRUE(manager_->startConfigWithWifiInfo(home()));
  ASSERT_TRUE(waitFor(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY, 2));
}

TEST_F(BleManagerTest, CredentialsThatCannotGoAreRefused) {
  EXPECT_FALSE(manager_->startConfigWithWifiInfo(home()));  // nothing connected
  readyWithOne();
  EXPECT_FALSE(manager_->startConfigWithWifiInfo({{"password", "secret"}}));
  // A name of 32 characters is already too long here, and the missing name above is refused too.
  // Both are turned down before anything is written to the camera.
  EXPECT_FALSE(manager_->startConfigWithWifiInfo({{"ssid", QString(32, 'a')}}));
  EXPECT_TRUE(radio_.written("AA:00").empty());
  // A wrong password can still be sent, so the call returns true; the camera's refusal arrives
  // later as a notification.
  EXPECT_TRUE(manager_->startConfigWithWifiInfo({{"ssid", "home"}, {"password", "wrong"}}));
  ASSERT_TRUE(waitFor(names::EVENT_CONGIF_FAILURE_NOTIFY));
  EXPECT_EQ(count(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY), 0);
}

TEST_F(BleManagerTest, CameraWithoutNotifyIsDropped) {
  auto mute = camera("AA:00", "CAM-1");
  // The manager's answers come through notifications from the camera, so without them the link is
  // dropped and never reported as ready.
  mute.notifies = false;
  radio_.addCamera(mute);
  manager_->startScan();
  ASSERT_TRUE(waitFor(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY));
  EXPECT_EQ(count(names::EVENT_READYREADANDWRITE_DATA_NOTIFY), 0);
}

TEST_F(BleManagerTest, NameChangesAndBluetoothComingBack) {
  readyWithOne();
  radio_.renameCamera("AA:00", "CAM-Porch");
  ASSERT_TRUE(waitFor(names::EVENT_DIDUPDATELOCALNAME_NOTIFY));
  EXPECT_EQ(manager_->peripherals().front().name, "CAM-Porch");

  // State 4 takes the link down and state 5 makes the radio usable again.
  radio_.setAdapterState(4);
  ASSERT_TRUE(waitFor(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY));
  // Counting from here separates the new discovery from the earlier one. The test does not call
  // startScan() again, so the manager has to resume scanning by itself.
  const int found = count(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY);
  radio_.setAdapterState(5);
  ASSERT_TRUE(waitFor(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY, found + 1));
}

}  // namespace
}  // namespace onboarding

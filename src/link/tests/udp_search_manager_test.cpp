/*
 * Tests the two jobs of the search manager over loopback: listening for a device's configuration
 * reply, and sweeping addresses for devices that answer a search. A Recorder turns delegate calls
 * into strings kept in order of arrival, which the tests poll for or compare as a list. Ports come
 * from the global platform config, so they are set before the manager is started. Simulated
 * devices or raw datagrams play the other side.
 */
#include "link/udp_search_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "platform/config.h"
#include "platform/testing/wait.h"
#include "provisioned_device.h"
#include "world.h"

namespace udp_search_manager_test {

using devlink::UDPSearchManager;
using devsim::ProvisionedDevice;

const std::string kUid = "PLTESTDEVICE00000001";

// Writes each callback down as a short text. The two found callbacks stay distinguishable, as the
// one with an address adds it after an @. The mutex lets the test read while callbacks are still
// being recorded.
class Recorder : public devlink::UDPSearchManagerDelegate {
 public:
  void udpRevConfigSuccessInfoWithUid(const std::string& uid) override { add("config:" + uid); }
  void udpSearchDidSearchDeviceWithUid(const std::string& uid) override { add("found:" + uid); }
  void udpSearchDidSearchDeviceWithUid(const std::string& uid, const std::string& ip) override {
    add("found:" + uid + "@" + ip);
  }
  void udpSearchDidConfigSuccessWithUid(const std::string& uid) override {
    add("configured:" + uid);
  }
  void didSearchOneTime() override { add("sweep"); }

  // Returns a copy, so the caller can go through it without holding the lock.
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t count(const std::string& event) {
    const auto e = events();
    return static_cast<size_t>(std::count(e.begin(), e.end(), event));
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Changes the process-wide config and leaves its other values alone. A call with one argument also
// puts the command port back to 5000, and nothing restores the ports after a test.
void setPorts(uint16_t configReply, uint16_t udpCommand = 5000) {
  auto values = platform::Config::get();
  values.configReplyPort = configReply;
  values.udpCommandPort = udpCommand;
  platform::Config::set(values);
}

class ConfigReplyListener : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, so the tests ask the manager for listeningPort()
    // instead of assuming one.
    setPorts(0);
    manager.setDelegate(recorder);
  }
  bool send(const std::string& text) {
    return ProvisionedDevice::sendDatagram("127.0.0.1", manager.listeningPort(), text);
  }
  // Sends a matching reply and waits for it, so that earlier datagrams have been handled.
  void expectDelivered(const std::string& uid, size_t times) {
    // The count covers the whole test, not this call: a second call for the same uid has to expect
    // the earlier deliveries too.
    ASSERT_TRUE(send(device(uid).configReply()));
    EXPECT_TRUE(
        platform::testing::waitUntil([&] { return recorder->count("config:" + uid) == times; }));
  }
  static ProvisionedDevice device(const std::string& uid) { return ProvisionedDevice(uid); }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  // Declared after the recorder, so it is destroyed first and the recorder outlives it.
  UDPSearchManager manager;
};

TEST_F(ConfigReplyListener, DeliversEveryMatchingReplyAndIgnoresTheRest) {
  ASSERT_TRUE(manager.startRevConfigSuccessInfo());
  ASSERT_NE(manager.listeningPort(), 0);
  // Each entry breaks the match in its own way: wrong code, wrong status, a uid that is a number,
  // no uid, a code inside an array, a top-level array, text that is not JSON, and an empty
  // datagram.
  const std::string ignored[] = {
      "{\"code\":\"OTHER\",\"status\":\"config\",\"index\":1,\"uid\":\"" + kUid + "\"}",
      "{\"code\":\"RAZEVARA2\",\"status\":\"searching\",\"index\":1,\"uid\":\"" + kUid + "\"}",
      "{\"code\":\"RAZEVARA2\",\"status\":\"config\",\"index\":1,\"uid\":12345}",
      "{\"code\":\"RAZEVARA2\",\"status\":\"config\",\"index\":1}",
      "{\"code\":[\"RAZEVARA2\"],\"status\":\"config\",\"uid\":\"" + kUid + "\"}",
      "[\"RAZEVARA2\",\"config\"]",
      "not json",
      "",
  };
  for (const auto& datagram : ignored) ASSERT_TRUE(send(datagram));
  // Any index and no index at all; a device repeats itself and each repeat is reported.
  ASSERT_TRUE(send("{\"code\":\"RAZEVARA2\",\"status\":\"config\",\"uid\":\"" + kUid + "\"}"));
  ASSERT_TRUE(send(device(kUid).configReply(99)));
  // Three in all: the reply without an index, the one with index 99, and the one sent here.
  expectDelivered(kUid, 3);
  // Once a later device's reply is in, anything more of the first would have come before it.
  const std::string later = "PLTESTDEVICE00000002";
  expectDelivered(later, 1);
  std::vector<std::string> expected(3, "config:" + kUid);
  expected.push_back("config:" + later);
  // Comparing the full list also shows that the ignored datagrams left no event of any kind.
  EXPECT_EQ(recorder->events(), expected);
}

TEST_F(ConfigReplyListener, KeepsWorkingAfterRestartsOnTheSamePort) {
  // Replaces the 0 from SetUp with a fixed port, since with 0 a restart could land on a different
  // one.
  setPorts(devsim::freeUdpPort());
  manager.stopRevConfigSuccessInfo();  // never started: nothing happens
  ASSERT_TRUE(manager.startRevConfigSuccessInfo());
  const uint16_t port = manager.listeningPort();
  ASSERT_TRUE(manager.startRevConfigSuccessInfo());  // a second start rebinds the same port
  EXPECT_EQ(manager.listeningPort(), port);
  expectDelivered(kUid, 1);

  manager.stopRevConfigSuccessInfo();
  EXPECT_EQ(manager.listeningPort(), 0);
  ASSERT_TRUE(manager.startRevConfigSuccessInfo());
  EXPECT_EQ(manager.listeningPort(), port);
  // The recorder kept the delivery from before the restart, so one more makes two.
  expectDelivered(kUid, 2);
}

TEST_F(ConfigReplyListener, AnnouncingDeviceIsFound) {
  ASSERT_TRUE(manager.startRevConfigSuccessInfo());
  ProvisionedDevice announcer(kUid);
  announcer.startAnnouncing("127.0.0.1", manager.listeningPort(), 20);
  // At least two rather than an exact number, because the device goes on announcing while the test
  // looks.
  EXPECT_TRUE(platform::testing::waitUntil([&] { return recorder->count("config:" + kUid) >= 2; }));
}

// The status in the device's answer decides the callback: "searching" reports it as found, once
// with and once without its address, while "config" reports it as configured.
TEST(SubnetSearch, ReportsDevicesThatAnswerWithTheSearchIndex) {
  struct Case {
    std::string status;
    std::vector<std::string> expected;
  } cases[] = {
      {"searching", {"found:" + kUid, "found:" + kUid + "@127.0.0.9"}},
      {"config", {"configured:" + kUid}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ProvisionedDevice device(kUid);
    // The device must be answering before the search starts, because the port it returns becomes
    // the command port that the search uses.
    setPorts(0, device.answerSearches("127.0.0.9", 0, c.status));
    auto recorder = std::make_shared<Recorder>();
    UDPSearchManager manager;
    manager.setDelegate(recorder);
    devlink::SearchParam param{"search", "RAZEVARA2", 7, "searching", ""};
    ASSERT_TRUE(manager.startSearchDevicesWithParam(param, {"127.0.0.5"}));
    for (const auto& event : c.expected)
      EXPECT_TRUE(platform::testing::waitUntil([&] { return recorder->count(event) > 0; }));
    EXPECT_TRUE(platform::testing::waitUntil([&] { return recorder->count("sweep") > 0; }));
    manager.stopSearchDevices();
  }
}

TEST(SubnetSearch, RequestLongerThanTheDeviceBufferIsRefused) {
  UDPSearchManager manager;
  // The 100 characters in the last field make the request too long. The refusal shows in the
  // return value, so no delegate or device is needed.
  devlink::SearchParam param{"search", "RAZEVARA2", 1, "searching", std::string(100, 'x')};
  EXPECT_FALSE(manager.startSearchDevicesWithParam(param, {"127.0.0.5"}));
}

}  // namespace udp_search_manager_test

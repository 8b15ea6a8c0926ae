/*
 * Drives the simulated relay through the app's own link and checks what reaches the app when the
 * relay is switched to refuse, fail, drop or send frames, and when it passes commands to the
 * device. A test sets the switches for one camera first, since some of them act on registration,
 * then connects a RelayClient, waits for its state and compares the codes and states it recorded.
 * Messages arrive on the link's workers, so the tests wait for a condition or send a battery
 * request as a fence before they compare.
 */
#include <gtest/gtest.h>

#include "link/recording_info.h"
#include "local_world.h"
#include "media/h264_decoder.h"
#include "relay_client.h"
#include "relay_server.h"
#include "wire/command.h"

namespace devsim {
namespace {

using namespace devlink;
using platform::testing::waitUntil;
using testing::RelayClient;

// The relay in front of the cloud's camera, reached as the app does.
class RelaySwitchesTest : public ::testing::Test {
 protected:
  // Has to name a device the world already holds, because the tests dereference what device()
  // finds.
  static constexpr const char* kUid = "PLCAM000000000000001";
  std::shared_ptr<SimulatedDevice> device() { return world->devices().find(kUid); }
  // A battery request whose reply marks that everything the relay sent before it has arrived.
  static void mark(RelayClient& relay) {
    // waitFor() returns the first battery reply the client has recorded, so a mark works once per
    // RelayClient: a second one would be satisfied at once by the earlier reply.
    ASSERT_EQ(relay.link().sendCmdData(CommandCodeGetBattery, {}), 0);
    ASSERT_EQ(relay.waitFor(CommandCodeGetBatteryReply).cmd, CommandCodeGetBatteryReply);
  }

  // gtest builds a new fixture for each test, so the count of received commands at the end of the
  // last test starts from nothing.
  LocalWorld world;
};

TEST_F(RelaySwitchesTest, StartOfTheStreamAsSwitched) {
  const std::string busy = RelayServer::busyPayload("neighbour");
  struct Case {
    const char* name;
    RelaySwitches switches;
    std::vector<int> codes;  // before the battery reply
    // Link states seen up to the comparison. The 0 is RelayEventRegistered, which the loop waits
    // for in each row; busy, 23 and 27 arrive as messages and add no state here.
    std::vector<int> states;
  } cases[] = {
      {"normal", {}, {22, 9}, {0}},
      {"no 9", {.p2pReady = false}, {22}, {0}},
      {"busy", {.busyPayload = busy}, {10002}, {0}},
      {"27 on the start", {.fault = RelayFault{RelayStep::StartAV, 27}}, {27}, {0}},
      {"23 after 22", {.fault = RelayFault{RelayStep::Answered, 23}}, {22, 23}, {0}},
  };
  for (const auto& c : cases) {
    world->relay().setSwitches(kUid, c.switches);
    RelayClient relay(*device());
    ASSERT_TRUE(relay.waitForState(RelayEventRegistered)) << c.name;
    ASSERT_EQ(relay.link().startAV(), 0);
    if (c.switches.fault) {
      // 23 and 27 end the app's session: nothing more is read.
      EXPECT_TRUE(waitUntil([&] { return relay.codes() == c.codes; })) << c.name;
    } else {
      // The mark puts the battery reply last in the list, and pop_back() takes it off again: the
      // normal row records 22, 9, 115 and is compared as 22, 9.
      mark(relay);
      auto codes = relay.codes();
      codes.pop_back();
      EXPECT_EQ(codes, c.codes) << c.name;
    }
    EXPECT_EQ(relay.states(), c.states) << c.name;
    if (!c.switches.busyPayload.empty()) {
      EXPECT_EQ(relay.messages()[0].payload, std::vector<uint8_t>(busy.begin(), busy.end()));
      EXPECT_EQ(busy, R"({"username":"neighbour"})");
    }
  }
  // Reads the switches as the last row left them: that row set a fault of 23 after 22, which has
  // struck by now.
  EXPECT_FALSE(world->relay().switches(kUid).fault) << "a fault strikes once";
}

TEST_F(RelaySwitchesTest, DropsInAChosenPhaseAndRefusedRegistration) {
  struct Case {
    const char* name;
    // A fault with code 0 closes the connection instead of sending a code, so the rows that have
    // one end in RelayEventIOError.
    RelaySwitches switches;
    std::vector<int> codes;
    std::vector<int> states;
  } cases[] = {
      {"refused", {.refuseRegistration = true}, {}, {RelayEventRegisterRefused}},
      {"refused as busy",
       {.refuseRegistration = true, .refuseAsBusy = true},
       {},
       {RelayEventRegisterRefused}},
      {"drop when registered",
       {.fault = RelayFault{RelayStep::Registered, 0}},
       {},
       {RelayEventRegistered, RelayEventIOError}},
      {"drop after 9",
       {.fault = RelayFault{RelayStep::P2PReady, 0}},
       {22, 9},
       {RelayEventRegistered, RelayEventIOError}},
  };
  for (const auto& c : cases) {
    world->relay().setSwitches(kUid, c.switches);
    RelayClient relay(*device());
    // Waits for any state at all, because the refused rows never reach RelayEventRegistered.
    ASSERT_TRUE(waitUntil([&] { return !relay.states().empty(); })) << c.name;
    // The result is ignored since the link may already be refused or dropped. The last row does
    // need the call: without it the relay would not get as far as 22 and 9.
    relay.link().startAV();
    // The drop comes after the messages, so once the final state is there the codes are complete
    // and can be compared without another wait.
    ASSERT_TRUE(waitUntil([&] { return relay.states() == c.states; })) << c.name;
    EXPECT_EQ(relay.codes(), c.codes) << c.name;
  }
  world->relay().setSwitches(kUid, {.fault = RelayFault{RelayStep::StopAV, 0}});
  RelayClient relay(*device());
  ASSERT_TRUE(relay.waitForState(RelayEventRegistered));
  relay.link().startAV();
  // Waiting for 9 lets the start run to its end, so that the drop can be put down to stopAV().
  relay.waitFor(CommandCodeP2PReady);
  relay.link().stopAV();
  EXPECT_TRUE(relay.waitForState(RelayEventIOError)) << "dropped on 21";
}

TEST_F(RelaySwitchesTest, RelayFramesOnlyBySwitchAndUntilStopAV) {
  {
    // The inner scope destroys this client, and so stops its link, before the switch changes and a
    // second client connects to the same device.
    RelayClient relay(*device());
    ASSERT_TRUE(relay.waitForState(RelayEventRegistered));
    relay.link().startAV();
    mark(relay);
    EXPECT_EQ(relay.codes(), (std::vector<int>{22, 9, 115})) << "no pattern frames";
  }
  world->relay().setSwitches(kUid, {.relayFrames = true});
  RelayClient relay(*device());
  ASSERT_TRUE(relay.waitForState(RelayEventRegistered));
  relay.link().startAV();
  // Six messages are 22 and 9 followed by four that carry a picture.
  ASSERT_TRUE(waitUntil([&] { return relay.messages().size() >= 6; }));
  const auto messages = relay.messages();
  // The first picture travels in the device-connected message itself; those after it come as relay
  // frames.
  EXPECT_EQ(messages[2].cmd, CommandCodeDeviceConnected);
  // One decoder serves the whole loop: only the first picture is a key frame, and the later ones
  // can be decoded only after it.
  media::QvH264Decoder decoder;
  auto buffer = media::YuvPictureBuffer::make();
  for (size_t i = 2; i < 6; ++i) {
    int w = 0, h = 0, key = 0;
    EXPECT_TRUE(decoder.decodeH264Data(messages[i].payload.data(), buffer.get(), w, h,
                                       static_cast<int>(messages[i].payload.size()), 1, key));
    EXPECT_EQ(key, i == 2);
    EXPECT_EQ(w, 640);
    if (i > 2) {
      EXPECT_EQ(messages[i].cmd, CommandCodeRelayH264Frame);
    }
  }
  relay.link().stopAV();
  // The battery request follows the stop on the same link, so its reply shows that the relay has
  // handled the stop. Frames sent before that are already in the count taken next.
  mark(relay);
  const size_t stopped = relay.messages().size();
  platform::testing::quietFor(400);  // six frame periods
  EXPECT_EQ(relay.messages().size(), stopped);
}

TEST_F(RelaySwitchesTest, DeviceAnswersTheLiveViewsCommands) {
  auto d = device();
  RelayClient relay(*d);
  ASSERT_TRUE(relay.waitForState(RelayEventRegistered));
  // Sends one command at a time and takes the next message to arrive as its reply, whose code must
  // be the command's plus one. This works because the stream is never started here, so no frames
  // come in between.
  const auto ask = [&](int cmd, std::vector<uint8_t> payload = {}) {
    const size_t before = relay.messages().size();
    EXPECT_EQ(relay.link().sendCmdData(cmd, payload), 0);
    EXPECT_TRUE(waitUntil([&] { return relay.messages().size() > before; })) << cmd;
    const auto reply = relay.messages().back();
    EXPECT_EQ(reply.cmd, cmd + 1);
    return reply.payload;
  };
  EXPECT_EQ(ask(CommandCodeGetBattery), std::vector<uint8_t>{80});
  // -1 goes out as a single byte, which is 0xFF.
  d->setBatteryLevel(-1);
  EXPECT_EQ(ask(CommandCodeGetBattery), std::vector<uint8_t>{0xFF}) << "charging";
  d->setLowPower(true);
  EXPECT_TRUE(ask(CommandCodeGetBattery).empty()) << "low power";
  EXPECT_TRUE(ask(CommandCodeSetTimeZone).empty());
  EXPECT_EQ(ask(CommandCodeGetResolution), std::vector<uint8_t>{1});
  ask(CommandCodeSetResolution, {2, 0});
  EXPECT_EQ(ask(CommandCodeGetResolution), std::vector<uint8_t>{2});
  EXPECT_EQ(ask(CommandCodeUnlock), std::vector<uint8_t>{1});
  d->setUnlockSucceeds(false);
  EXPECT_EQ(ask(CommandCodeUnlock), std::vector<uint8_t>{0});

  // A day's span: the card's three recordings of that day, at most as many as asked for.
  const uint64_t day = 1'765'497'600'000'000;  // 2025-12-12 00:00 UTC
  // Builds the request by hand in little-endian order: two 8-byte times, a 4-byte limit, then
  // zeros up to 24 bytes. The width is chosen by value, so neither time may equal the limit. A
  // limit of 50 becomes 32 00 00 00 in hex.
  const auto request = [](uint64_t start, uint64_t end, uint32_t most) {
    std::vector<uint8_t> bytes;
    for (uint64_t v : {start, end, uint64_t{most}})
      for (int i = 0; i < (v == most ? 4 : 8); ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    bytes.resize(24, 0);
    return bytes;
  };
  // The span's end is inclusive, so it stops one microsecond short of the next midnight.
  const auto list = FH61RecM_RECINFO_t::decodeList(
      ask(CommandCodeGetPlaybackList, request(day, day + 86'399'999'999, 50)));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].beginTime, day + 8 * 3600'000'000ull);
  EXPECT_EQ(list[0].endTime - list[0].beginTime, 60'000'000u);
  EXPECT_EQ(list[2].beginTime, day + (9 * 3600 + 1800) * 1'000'000ull);
  // The payload is the records alone, with no header, so its size is an exact multiple of kSize.
  EXPECT_EQ(ask(CommandCodeGetPlaybackList, request(day, day + 86'399'999'999, 2)).size(),
            2 * FH61RecM_RECINFO_t::kSize);
  EXPECT_TRUE(ask(CommandCodeGetPlaybackList, {1, 2, 3}).empty()) << "a short request";
  const auto first = list[0].encode();
  ask(CommandCodeStartPlayback, {first.begin(), first.end()});
  EXPECT_EQ(ask(CommandCodeStopPlayback), std::vector<uint8_t>{0});
  // One for each ask() above: three battery, one time zone, three resolution, two unlock, three
  // list and two playback commands. A command added to this test changes the number.
  EXPECT_EQ(world->relay().received(kUid).size(), 14u);
}

}  // namespace
}  // namespace devsim

/*
 * Plays the app's part in a live view of a simulated doorbell and judges the stream it receives.
 * Commands go over a relay session, while pictures, sound and raw datagrams arrive over P2P, where
 * LiveClient collects them and hands out copies under a lock. open() registers, starts the stream
 * and connects P2P, in that order. To show that something has stopped, the cases first let the
 * client read all that was already sent and then watch a quiet spell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "device_sound.h"
#include "device_streamer.h"
#include "device_video_stream.h"
#include "link/p2p_channel_interface.h"
#include "link/p2p_helper.h"
#include "link/recording_info.h"
#include "local_world.h"
#include "media/device_process_door_bell_data.h"
#include "media/g711.h"
#include "media/h264_decoder.h"
#include "media/nal_units.h"
#include "relay_client.h"
#include "relay_server.h"
#include "rendezvous_server.h"
#include "wire/command.h"

namespace devsim {
namespace {

using devlink::Command;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// time is in microseconds, so neighbouring frames lie 1e6 / 15 apart. nalTypes keeps the order of
// the stream, because the cases check that the parameter sets come first.
struct Picture {
  uint64_t time = 0;
  int width = 0, height = 0, key = 0;
  std::vector<int> nalTypes;
};

// The app's end of the live stream: the P2P helper, every stream message through the frame
// parser and every picture through the decoder, on a read thread; raw datagrams as they come.
class LiveClient {
 public:
  LiveClient() {
    // Each test's world has rendezvous servers of its own.
    devlink::P2P_Init(devlink::P2PHelper::serverList().c_str());
    // Raw datagrams don't pass through readLoop(), so this callback takes the lock itself.
    helper_->setP2p_Output([this](const char* data, int len, void*) {
      std::lock_guard lock(mutex_);
      raw_.emplace_back(data, data + len);
    });
    helper_->P2P_Init();
    // Takes no lock: the parser calls it from handleFrameStream(), and readLoop() already holds
    // mutex_ there. Locking a std::mutex again on the same thread would be an error.
    parser_.m_frameCallback = [this](const unsigned char* data, int length, int type) {
      if (type == 1) {
        sound_.emplace_back(data, data + length);
        return;
      }
      Picture p{media::frameTimeAfter(data, length), 0, 0, 0, {}};
      for (const auto& nal : media::splitAnnexB(data, static_cast<size_t>(length)))
        p.nalTypes.push_back(nal.type());
      // The picture is kept even if decoding fails. Its size then doesn't match, so the cases'
      // checks on width and height notice it.
      decoder_.decodeH264Data(data, buffer_.get(), p.width, p.height, length, 1, p.key);
      pictures_.push_back(p);
    };
  }
  // The read thread is joined before the link is closed, so no read is under way on a closed
  // helper. If connect() never succeeded there is no thread, hence the check with joinable().
  ~LiveClient() {
    reading_ = false;
    if (reader_.joinable()) reader_.join();
    helper_->P2P_Close();
  }

  int connect(const std::string& uid) {
    const int result = helper_->P2P_Connect(uid);
    // Reading starts only on a live connection. Connect successfully once per client: assigning to
    // reader_ while its thread is joinable would end the program.
    if (result == 0) reader_ = std::thread([this] { readLoop(); });
    return result;
  }
  void talk(const std::string& bytes) {
    helper_->P2P_Write(bytes.data(), static_cast<int>(bytes.size()));
  }

  // Returns a copy, so a case can walk through it while the read thread goes on adding.
  std::vector<Picture> pictures() const {
    std::lock_guard lock(mutex_);
    return pictures_;
  }
  std::vector<std::vector<uint8_t>> sound() const {
    std::lock_guard lock(mutex_);
    return sound_;
  }
  std::vector<std::vector<uint8_t>> raw() const {
    std::lock_guard lock(mutex_);
    return raw_;
  }
  // The `len` of every stream message's header, in order.
  std::vector<int32_t> lengths() const {
    std::lock_guard lock(mutex_);
    return lengths_;
  }
  // Waits until it has read `messages` stream messages in all.
  bool waitForRead(int messages) const {
    // The number is a total since the connection, to go with settledMessages(). Messages with a
    // false length count as well.
    return waitUntil([&] { return lengths().size() >= size_t(messages); });
  }

 private:
  void readLoop() {
    std::vector<char> buffer;
    while (reading_) {
      const int n = helper_->P2P_ReadDataTo(buffer);
      // Covers errors and empty reads as well as anything too short for a header. The pause keeps
      // the loop from spinning while nothing arrives.
      if (n < static_cast<int>(Command::kSize)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
      const Command header = Command::decode(std::span<const uint8_t, Command::kSize>(bytes, 8));
      // Held from the count to the end of parsing, so whoever sees a message in lengths() also
      // finds the picture or sound it completed.
      std::lock_guard lock(mutex_);
      lengths_.push_back(header.len);
      // A header whose len doesn't match the bytes read is noted but not parsed. That lets a case
      // see a length of -5 without upsetting the parser.
      if (header.len == n - static_cast<int>(Command::kSize))
        parser_.handleFrameStream(&header, bytes + Command::kSize);
    }
  }

  std::shared_ptr<devlink::P2PHelper> helper_ = devlink::P2PHelper::create();
  media::DeviceProcessDoorBellData parser_;
  media::QvH264Decoder decoder_;
  std::shared_ptr<media::YuvPictureBuffer> buffer_ = media::YuvPictureBuffer::make();
  mutable std::mutex mutex_;
  std::vector<Picture> pictures_;
  std::vector<std::vector<uint8_t>> sound_, raw_;
  std::vector<int32_t> lengths_;
  // Atomic because the destructor clears it on one thread while readLoop() tests it on another.
  std::atomic<bool> reading_{true};
  std::thread reader_;
};

// The loudest sample of A-law sound: the device's tone, not silence.
int peak(const uint8_t* alaw, size_t n) {
  // Each A-law byte decodes to one 16-bit sample, so n bytes need room for n.
  std::vector<short> pcm(n);
  media::G711Decoder(pcm.data(), reinterpret_cast<const char*>(alaw), static_cast<int>(n), 0);
  int most = 0;
  for (short s : pcm) most = std::max(most, std::abs(static_cast<int>(s)));
  return most;
}

// The cloud's doorbell, its relay session with the stream started, and the app's P2P end.
class P2PStream : public ::testing::Test {
 protected:
  void SetUp() override {
    uid = world->options().lanDeviceUid;
    device = world->devices().find(uid);
    // A plain pointer into the world's device; it's valid only as long as the world.
    streamer = world->p2pDevice(uid)->streamer();
    ASSERT_NE(streamer, nullptr);
    // Connecting before both rendezvous servers know the device could fail by chance. A failed
    // assertion here also keeps the test body from running.
    ASSERT_TRUE(waitUntil([&] {
      return world->rendezvous1().deviceOnline(uid) && world->rendezvous2().deviceOnline(uid);
    }));
  }
  // Registers, starts the stream and connects as the live view does on 9.
  void open() {
    relay = std::make_unique<testing::RelayClient>(*device);
    ASSERT_TRUE(relay->waitForState(devlink::RelayEventRegistered));
    ASSERT_EQ(relay->link().startAV(), 0);
    // The device reports on the relay that P2P is ready, and connecting waits for that.
    ASSERT_EQ(relay->waitFor(devlink::CommandCodeP2PReady).cmd, devlink::CommandCodeP2PReady);
    // The whole list is compared, so any further command that had arrived by now would fail the
    // case.
    EXPECT_EQ(relay->codes(),
              (std::vector<int>{devlink::CommandCodeStartAVAnswer, devlink::CommandCodeP2PReady}));
    ASSERT_EQ(client.connect(uid), 0);
  }
  bool waitForPictures(size_t n) {
    return waitUntil([&] { return client.pictures().size() >= n; });
  }

  // The order of these members matters. The world comes first because the client's constructor
  // reads the server list of this world. Destruction runs backwards, so the client and the relay
  // session close while the servers are still there.
  LocalWorld world;
  std::string uid;
  std::shared_ptr<SimulatedDevice> device;
  DeviceStreamer* streamer = nullptr;
  std::unique_ptr<testing::RelayClient> relay;
  LiveClient client;
};

TEST_F(P2PStream, StartsWithParameterSetsAndAKeyFrameCarriesSoundAndStopsAtStopAV) {
  open();
  ASSERT_TRUE(waitForPictures(20));
  ASSERT_TRUE(waitUntil([&] { return client.sound().size() >= 10; }));
  const auto pictures = client.pictures();
  const auto& nals = pictures[0].nalTypes;
  // Guards the step to begin() + 2 below. In H.264, types 7 and 8 are the sequence and picture
  // parameter sets, and 5 is a slice of an IDR picture.
  ASSERT_GE(nals.size(), 3u);
  EXPECT_EQ(std::vector<int>(nals.begin(), nals.begin() + 2), (std::vector<int>{7, 8}));
  EXPECT_NE(std::find(nals.begin(), nals.end(), 5), nals.end()) << "an IDR picture";
  EXPECT_EQ(pictures[0].key, 1);
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].width, 640) << i;
    EXPECT_EQ(pictures[i].height, 360) << i;
    if (i > 0) {
      // The period is 66666.67, so whole microseconds give 66666 or 66667, both within 1. A time
      // running backwards would wrap around in the unsigned difference and fail.
      EXPECT_NEAR(static_cast<double>(pictures[i].time - pictures[i - 1].time), 1e6 / 15, 1) << i;
    }
  }
  EXPECT_EQ(client.lengths().front(), static_cast<int32_t>(DeviceVideoStream::kStreamPayload))
      << "a key frame fills whole reads";
  for (const auto& block : client.sound()) {
    EXPECT_EQ(block.size(), DeviceSound::kBlockBytes);
    EXPECT_GT(peak(block.data(), block.size()), 4000);
  }
  EXPECT_TRUE(client.raw().empty()) << "sound goes in the stream unless switched";

  ASSERT_EQ(relay->link().stopAV(), 0);
  ASSERT_TRUE(waitUntil([&] { return !streamer->streaming(); }));
  // Messages sent before the stop may still be on their way. Without waiting for them, they would
  // raise the count during the quiet time and look like a stream that goes on.
  ASSERT_TRUE(client.waitForRead(streamer->settledMessages()));
  const size_t stopped = client.lengths().size();
  quietFor(400);  // six frame periods
  EXPECT_EQ(client.lengths().size(), stopped);
}

TEST_F(P2PStream, SetResolutionSwitchesThePictureAtAKeyFrame) {
  open();
  ASSERT_TRUE(waitForPictures(3));
  // Resolution 2 is the 1280 by 720 picture; the stream began with 640 by 360.
  const uint8_t hd[] = {2, 0};
  ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeSetResolution, hd), 0);
  ASSERT_TRUE(waitUntil([&] {
    const auto p = client.pictures();
    // back() needs a picture to be there. The wait above saw to that, and the list only grows.
    return p.back().width == 1280 && p.size() >= 3;
  }));
  const auto pictures = client.pictures();
  // The search ends inside the list, because the wait above saw a picture 1280 wide before this
  // copy was taken.
  size_t first = 0;
  while (pictures[first].width == 640) ++first;
  EXPECT_EQ(pictures[first].key, 1);
  // The new size starts with its own sequence parameter set, without which the decoder would still
  // expect the old one.
  EXPECT_EQ(pictures[first].nalTypes.front(), 7);
  for (size_t i = first; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].height, 720) << i;
  // Asks the device itself, so the switch is checked in its state as well as in the picture.
  ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeGetResolution, {}), 0);
  EXPECT_EQ(relay->waitFor(devlink::CommandCodeGetResolutionReply).payload,
            std::vector<uint8_t>{2});
}

TEST_F(P2PStream, RawChannelSoundHasItsHeadAndTalkIsKept) {
  // Set before the stream starts, so no sound block can have gone into the frame stream before the
  // switch. The check for empty sound further down relies on that.
  streamer->setSettings({.soundOnRaw = true});
  open();
  ASSERT_TRUE(waitUntil([&] { return client.raw().size() >= 5; }));
  for (const auto& datagram : client.raw()) {
    ASSERT_EQ(datagram.size(), DeviceSound::kRawHead + DeviceSound::kBlockBytes);
    const Command header = Command::decode(std::span<const uint8_t, 8>(datagram.data(), 8));
    // len counts what follows the header, so the header's own 8 bytes are taken off.
    EXPECT_EQ(header.len, static_cast<int32_t>(datagram.size() - 8));
    // Block head: start code and sound kind, a whole block of 320 bytes.
    EXPECT_EQ(std::vector<uint8_t>(datagram.begin() + 8, datagram.begin() + 20),
              (std::vector<uint8_t>{0, 0, 1, 0xA4, 0, 0, 0, 3, 0x40, 0x01, 0, 0}));
    int32_t frameLen = 0;
    // The first 20 skips the 8-byte header and the 12-byte block head; the field lies 20 bytes
    // further on, at byte 40. memcpy reads it whatever its alignment.
    std::memcpy(&frameLen, datagram.data() + 20 + 20, 4);
    EXPECT_EQ(frameLen, 320);
    EXPECT_GT(peak(datagram.data() + DeviceSound::kRawHead, DeviceSound::kBlockBytes), 4000);
  }
  EXPECT_TRUE(client.sound().empty()) << "no sound in the frame stream then";

  client.talk("hello device");
  client.talk("second block");
  auto* p2p = world->p2pDevice(uid);
  // Two writes must arrive as two blocks, in order and not run together.
  ASSERT_TRUE(waitUntil([&] { return p2p->rawReceived().size() == 2; }));
  EXPECT_EQ(p2p->rawReceived(), (std::vector<std::string>{"hello device", "second block"}));
}

TEST_F(P2PStream, StallBadLengthAndOversizeSoundSwitches) {
  open();
  ASSERT_TRUE(waitForPictures(2));

  streamer->setSettings({.stalled = true});
  // Taking the picture count only after this keeps frames sent before the stall from being
  // mistaken for new ones.
  ASSERT_TRUE(client.waitForRead(streamer->settledMessages()));
  const size_t stalled = client.pictures().size();
  quietFor(400);  // six frame periods
  EXPECT_EQ(client.pictures().size(), stalled) << "a stalled device sends nothing";

  // Marks where the old sound ends; every block from this index on must have the oversize length.
  const size_t heard = client.sound().size();
  streamer->sendBadLength(-5);
  // Settings are replaced as a whole. Naming only oversizeSound puts stalled back to its default,
  // and so the stream goes on.
  streamer->setSettings({.oversizeSound = true});
  ASSERT_TRUE(waitUntil([&] { return client.sound().size() >= heard + 2; }));
  const auto lengths = client.lengths();
  // The bad message was sent ahead of the sound just waited for, so the client has read its header
  // by now.
  EXPECT_NE(std::find(lengths.begin(), lengths.end(), -5), lengths.end());
  const auto sound = client.sound();
  for (size_t i = heard; i < sound.size(); ++i)
    EXPECT_EQ(sound[i].size(), DeviceStreamer::kOversizeSoundBytes) << i;
  const auto pictures = client.pictures();
  // Makes sure that the index stalled, the first picture after the pause, exists.
  ASSERT_GT(pictures.size(), stalled);
  EXPECT_EQ(pictures[stalled].key, 1) << "the stream goes on from a key frame";
}

// Tests switch the device and then judge what it sends: a frame the stream thread was sending
// with the old settings must not follow the switch.
TEST_F(P2PStream, SettingsAreInForceWhenSetSettingsReturns) {
  open();
  ASSERT_TRUE(waitForPictures(2));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    streamer->setSettings({.stalled = true});
    // Read straight after the switch, with no settling, because the promise under test is that no
    // frame follows once setSettings() has returned.
    const int sent = streamer->framesSent();
    quietFor(200);  // three frame periods
    EXPECT_EQ(streamer->framesSent(), sent);
    streamer->setSettings({});
    // Waiting for a new frame makes sure the stream thread is sending again, so the next round
    // switches a running stream and not a resting one.
    ASSERT_TRUE(waitUntil([&] { return streamer->framesSent() > sent; }));
  }
}

// 118 plays the card's recording of its window on the stream, on the recording's clock, until
// the window ends; 120 ends a playback at once.
TEST_F(P2PStream, PlaybackStreamsTheRecordingOfItsWindowUntilItsEndOrAStop) {
  open();
  ASSERT_TRUE(waitForPictures(2));
  constexpr uint64_t kBegin = 1'796'976'000'000'000;  // 2026-12-11 08:00 UTC
  // One second, in microseconds like the frame times.
  constexpr uint64_t kEnd = kBegin + 1'000'000;
  const auto play = [&](uint64_t begin, uint64_t end) {
    const auto window = devlink::FH61RecM_RECINFO_t{begin, end, 0, 0}.encode();
    ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeStartPlayback, window), 0);
    EXPECT_EQ(relay->waitFor(devlink::CommandCodeStartPlaybackReply).cmd,
              devlink::CommandCodeStartPlaybackReply);
  };
  // Tells played pictures from live ones by their time: only those within the hour from kBegin
  // count as played.
  const auto recorded = [&] {
    std::vector<Picture> out;
    for (const auto& p : client.pictures()) {
      if (p.time >= kBegin && p.time < kBegin + 3'600'000'000) out.push_back(p);
    }
    return out;
  };
  play(kBegin, kEnd);
  // The end of the window ends the whole stream, so the live picture doesn't come back by itself.
  ASSERT_TRUE(waitUntil([&] { return !streamer->streaming(); })) << "the window was played";
  ASSERT_TRUE(client.waitForRead(streamer->settledMessages()));
  const auto pictures = recorded();
  // Frames 0 to 14 fall inside the window. Frame 15 would be due at kBegin + 1000000, which is
  // kEnd itself and no longer belongs to it.
  ASSERT_EQ(pictures.size(), 15u) << "one second at 15 frames a second";
  EXPECT_EQ(pictures.front().time, kBegin);
  EXPECT_EQ(pictures.front().key, 1);
  EXPECT_EQ(pictures.front().nalTypes.front(), 7);
  EXPECT_LT(pictures.back().time, kEnd);
  EXPECT_EQ(client.pictures().back().time, pictures.back().time) << "nothing live after it";

  // An hour is long enough that only the stop command can end this playback within the test.
  play(kBegin, kBegin + 3'600'000'000);
  // recorded() still holds the 15 pictures of the first playback, so 20 means that at least five
  // came from this one.
  ASSERT_TRUE(waitUntil([&] { return recorded().size() >= 20; }));
  ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeStopPlayback, {}), 0);
  EXPECT_EQ(relay->waitFor(devlink::CommandCodeStopPlaybackReply).payload, std::vector<uint8_t>{0});
  ASSERT_TRUE(waitUntil([&] { return !streamer->streaming(); }));

  // The live picture again; played pictures still on their way may arrive first.
  ASSERT_EQ(relay->link().startAV(), 0);
  EXPECT_TRUE(waitUntil([&] {
    const auto all = client.pictures();
    return !all.empty() && all.back().time > kBegin + 3'600'000'000;
  }));
}

// A window to the end of time plays from its first recording, and the card answers a list
// meanwhile: the device reads it a few recordings at a time, never the billions it holds.
TEST_F(P2PStream, AWindowToTheEndOfTimePlaysFromItsFirstRecordingAndTheCardStillAnswers) {
  open();
  ASSERT_TRUE(waitForPictures(2));
  constexpr uint64_t kBegin = 1'796'976'000'000'000;  // 2026-12-11 08:00 UTC
  constexpr uint64_t kEnd = UINT64_MAX;
  const auto window = devlink::FH61RecM_RECINFO_t{kBegin, kEnd, 0, 0}.encode();
  ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeStartPlayback, window), 0);
  EXPECT_TRUE(waitUntil([&] {
    const auto pictures = client.pictures();
    // An exact match, since the first recording starts where the window does.
    return std::any_of(pictures.begin(), pictures.end(),
                       [](const Picture& p) { return p.time == kBegin; });
  }));
  // Sent while the playback is still running. It asks for 3 recordings from a window that holds
  // far more, and must get exactly 3.
  const auto list = devlink::PlaybackVideoListRequest{kBegin, kEnd, 3}.encode();
  ASSERT_EQ(relay->link().sendCmdData(devlink::CommandCodeGetPlaybackList, list), 0);
  EXPECT_EQ(devlink::FH61RecM_RECINFO_t::decodeList(
                relay->waitFor(devlink::CommandCodeGetPlaybackListReply).payload)
                .size(),
            3u);
}

// An app whose relay session ends without 21 (a crash, a lost link) gets no stream any more.
TEST_F(P2PStream, ARelaySessionClosedWithoutStopEndsTheStream) {
  open();
  ASSERT_TRUE(waitForPictures(2));
  // Destroying the relay client closes its session without a stopAV(). The P2P link stays open, so
  // the silence afterwards comes from the device and not from a lost connection.
  relay.reset();
  ASSERT_TRUE(waitUntil([&] { return !streamer->streaming(); }));
  ASSERT_TRUE(client.waitForRead(streamer->settledMessages()));
  const size_t ended = client.lengths().size();
  quietFor(400);  // six frame periods
  EXPECT_EQ(client.lengths().size(), ended);
}

// A long session's talk keeps only the latest minute; the count goes on.
TEST_F(P2PStream, TalkKeptIsCappedButCounted) {
  open();
  auto* p2p = world->p2pDevice(uid);
  // Taken first so that the waits count only this case's blocks.
  const uint64_t before = p2p->rawReceivedCount();
  // 50 more than are kept, so the oldest 50 must be gone at the end.
  const size_t total = P2PDevice::kRawKept + 50;
  for (size_t i = 0; i < total; ++i) {
    client.talk("block " + std::to_string(i));
    // In batches, so the device's socket never overflows.
    if (i % 100 == 99 || i + 1 == total) {
      // The last round waits as well, even when it doesn't fill a batch of 100, so all blocks have
      // arrived before the kept ones are compared.
      ASSERT_TRUE(waitUntil([&] { return p2p->rawReceivedCount() == before + i + 1; })) << i;
    }
  }
  const auto kept = p2p->rawReceived();
  ASSERT_EQ(kept.size(), P2PDevice::kRawKept);
  EXPECT_EQ(kept.back(), "block " + std::to_string(total - 1));
  // The argument is a position in the running count, not an index into the kept blocks. After
  // before + total - 2 blocks, exactly the last two remain.
  EXPECT_EQ(p2p->rawReceivedAfter(before + total - 2),
            (std::vector<std::string>{"block " + std::to_string(total - 2),
                                      "block " + std::to_string(total - 1)}));
}

// The relay learns from the device when its stream reaches the app: a fault can strike then.
TEST_F(P2PStream, RelayFaultStrikesOnceThePictureFlows) {
  // Set before open() so that it's ready when the stream begins. open() itself still has to
  // succeed, because the fault waits for the Streaming step.
  world->relay().setSwitches(uid, {.fault = RelayFault{RelayStep::Streaming, 27}});
  open();
  ASSERT_EQ(relay->waitFor(devlink::CommandCodeSessionReset).cmd, devlink::CommandCodeSessionReset);
  // The reset must not come before the device has sent a frame.
  EXPECT_GT(streamer->framesSent(), 0);
  // A fault strikes once and is then cleared from the switches.
  EXPECT_FALSE(world->relay().switches(uid).fault);
}

}  // namespace
}  // namespace devsim

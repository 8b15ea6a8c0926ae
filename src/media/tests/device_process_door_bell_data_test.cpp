/*
 * Feeds block streams built by FrameStreamWriter to the parser and compares what its callback
 * hands out with what went in. The fixture's feed() passes one payload per call, the callback adds
 * a copy to a list, and the tests read that list afterwards. The parser keeps unfinished bytes,
 * the frame being joined and a key frame flag between calls, so the order of payloads matters:
 * video comes out from a key frame on, and damage makes it wait for the next one. Tests that loop
 * over cases reset the list and the parser themselves.
 */
#include "media/device_process_door_bell_data.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame_stream_writer.h"
#include "platform/dlog.h"

namespace media {
namespace {

using devsim::FrameStreamWriter;
using Bytes = std::vector<uint8_t>;

// What one callback handed out: type 0 is video, 1 is sound, and time stays 0 for sound.
struct Delivery {
  int type;
  Bytes data;
  uint64_t time;
};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class FrameStreamParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bytes and the time behind them are copied during the callback, since the tests look at
    // them after the parser has moved on.
    parser.m_frameCallback = [this](const unsigned char* data, int length, int type) {
      deliveries.push_back(
          {type, Bytes(data, data + length), type == 0 ? frameTimeAfter(data, length) : 0});
    };
  }

  int feed(const Bytes& payload) {
    const devlink::Command cmd{3, static_cast<int32_t>(payload.size())};
    return parser.handleFrameStream(&cmd, payload.data());
  }

  // Texts of up to 4 characters become one block, longer ones several: ten characters go as 4, 4
  // and 2.
  Bytes video(const std::string& text, bool key, uint64_t time = 7) const {
    Bytes stream;
    writer.appendVideoFrame(stream, bytesOf(text).data(), text.size(), key, time);
    return stream;
  }

  std::vector<std::string> videoTexts() const {
    std::vector<std::string> texts;
    for (const auto& d : deliveries) {
      if (d.type == 0) texts.emplace_back(d.data.begin(), d.data.end());
    }
    return texts;
  }

  DeviceProcessDoorBellData parser;
  FrameStreamWriter writer{4};  // frames above 4 bytes go as first, middle and last blocks
  std::vector<Delivery> deliveries;
};

TEST_F(FrameStreamParserTest, OneWholeKeyFrame) {
  EXPECT_EQ(feed(video("abcd", true, 123456789)), 0);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].type, 0);
  EXPECT_EQ(deliveries[0].data, bytesOf("abcd"));
  EXPECT_EQ(deliveries[0].time, 123456789u);
  EXPECT_EQ(parser.m_hasKeyFrame, 1);
  EXPECT_EQ(parser.bytesHeld(), 0u);
}

TEST_F(FrameStreamParserTest, EveryWholeBlockOfAPayloadIsTaken) {
  Bytes stream = video("k1", true);
  const Bytes second = video("p1", false);
  stream.insert(stream.end(), second.begin(), second.end());
  EXPECT_EQ(feed(stream), 0);
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k1", "p1"}));
}

TEST_F(FrameStreamParserTest, BlockSplitOverThreePayloads) {
  const Bytes stream = video("abcd", true);
  feed(Bytes(stream.begin(), stream.begin() + 5));
  feed(Bytes(stream.begin() + 5, stream.begin() + 20));
  EXPECT_TRUE(deliveries.empty());
  feed(Bytes(stream.begin() + 20, stream.end()));
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"abcd"}));
}

TEST_F(FrameStreamParserTest, VideoWaitsForAKeyFrame) {
  // p0 is dropped, not kept back: it is missing from the list even after k1 arrives.
  feed(video("p0", false));
  EXPECT_TRUE(deliveries.empty());
  feed(video("k1", true));
  feed(video("p1", false));
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k1", "p1"}));
}

TEST_F(FrameStreamParserTest, BlocksOfAFrameAreJoined) {
  feed(video("0123456789ab", true, 99));  // first, middle, last
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].data, bytesOf("0123456789ab"));
  EXPECT_EQ(deliveries[0].time, 99u);
}

TEST_F(FrameStreamParserTest, FrameWhoseLengthDiffersIsDropped) {
  Bytes stream;
  // Flag 1 opens a frame and flag 2 closes it. The frame information stands between the closing
  // head and its data and is not counted in that block's length of 2.
  FrameStreamWriter::appendHead(stream, 0xA1, 1, 2);
  stream.insert(stream.end(), {'a', 'b'});
  FrameStreamWriter::appendHead(stream, 0xA1, 2, 2);
  FrameStreamWriter::appendInfo(stream, 1, 5);  // claims 5 bytes, 4 came
  stream.insert(stream.end(), {'c', 'd'});
  feed(stream);
  EXPECT_TRUE(deliveries.empty());
  feed(video("wxyz0123", true));
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"wxyz0123"}));
}

TEST_F(FrameStreamParserTest, WholeBlockEndsAnUnfinishedFrame) {
  Bytes stream;
  FrameStreamWriter::appendHead(stream, 0xA1, 1, 2);
  stream.insert(stream.end(), {'a', 'b'});
  const Bytes whole = video("k", true);
  stream.insert(stream.end(), whole.begin(), whole.end());
  feed(stream);
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k"}));
}

TEST_F(FrameStreamParserTest, AudioBlocks) {
  Bytes stream;
  writer.appendAudioBlock(stream, bytesOf("pcm!").data(), 4, 5);
  // Without frame information an audio block has no sound data to hand on.
  FrameStreamWriter::appendHead(stream, 0xA4, 1, 3);
  stream.insert(stream.end(), {'x', 'y', 'z'});
  FrameStreamWriter::appendHead(stream, 0xA4, 0, 2);
  stream.insert(stream.end(), {'x', 'y'});
  writer.appendAudioBlock(stream, bytesOf("more").data(), 4, 6);
  // A block with nothing to hand on is not damage: the call returns 0 and the sound behind it is
  // still found.
  EXPECT_EQ(feed(stream), 0);
  ASSERT_EQ(deliveries.size(), 2u);  // before any key frame, too
  EXPECT_EQ(deliveries[0].type, 1);
  EXPECT_EQ(deliveries[0].data, bytesOf("pcm!"));
  EXPECT_EQ(deliveries[1].data, bytesOf("more"));
}

// Damaged heads: the call reports -1, the bytes up to the next good head are skipped, and video
// resumes at the next key frame.
TEST_F(FrameStreamParserTest, DamagedHeadsAreSkipped) {
  struct Case {
    const char* name;
    Bytes damage;
  };
  // Builds a head and then overwrites the third byte of its start code. Passing 1 leaves the start
  // code intact, so the fault lies in another field.
  const auto head = [](uint8_t b2, uint8_t kind, uint8_t flag, uint32_t len) {
    Bytes b;
    FrameStreamWriter::appendHead(b, kind, flag, len);
    b[2] = b2;
    return b;
  };
  const Case cases[] = {
      {"start code 00 00 02", head(2, 0xA1, 3, 4)},
      {"kind A3", head(1, 0xA3, 3, 4)},
      {"block_flag 4", head(1, 0xA1, 4, 4)},
      {"block_len beyond any frame", head(1, 0xA2, 3, 0xFFFFFFF0u)},
      {"garbage", bytesOf("\x01\x02\x03 not a head at all, 00 00 01")},
  };
  std::vector<std::string> logLines;
  platform::setLogSink([&](const std::string& line) { logLines.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deliveries.clear();
    parser.clear();
    feed(video("k0", true));
    Bytes stream = video("0123456789", false);  // a frame cut short by the damage
    stream.resize(20);
    stream.insert(stream.end(), c.damage.begin(), c.damage.end());
    const Bytes after = video("p1", false);
    stream.insert(stream.end(), after.begin(), after.end());
    // k0 is already out, and the cut frame is lost with the damage. p1 is whole but follows the
    // damage without a key frame, so it is dropped, and so is p2, though its call returns 0. k3
    // starts the video again and p4 follows it.
    EXPECT_EQ(feed(stream), -1);
    EXPECT_EQ(feed(video("p2", false)), 0);
    EXPECT_EQ(feed(video("k3", true)), 0);
    EXPECT_EQ(feed(video("p4", false)), 0);
    EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k0", "k3", "p4"}));
  }
  // The sink writes into the local logLines, so it must be removed before that vector goes out of
  // scope.
  platform::setLogSink(nullptr);
  EXPECT_FALSE(logLines.empty());
}

// A damaged stream cut into many payloads writes one log line per run of damage, not one per
// payload: a hostile peer's small pieces cost no more than its large ones.
TEST_F(FrameStreamParserTest, ADamagedRunLogsOnceHoweverItIsCut) {
  const Bytes damage(5000, 0xEE);
  // Pieces of 1, 8 and 1400 bytes spread the 5000 bytes over 5000, 625 and 4 calls, yet the two
  // runs of damage must write two log lines in all.
  for (const size_t piece : {size_t(1), size_t(8), size_t(1400)}) {
    SCOPED_TRACE(piece);
    std::vector<std::string> logLines;
    platform::setLogSink([&](const std::string& line) { logLines.push_back(line); });
    deliveries.clear();
    parser.clear();
    const auto feedInPieces = [&](const Bytes& bytes) {
      for (size_t at = 0; at < bytes.size(); at += piece)
        feed(Bytes(bytes.begin() + long(at),
                   bytes.begin() + long(std::min(bytes.size(), at + piece))));
    };
    for (const char* frame : {"k0", "k1"}) {
      feed(video(frame, true));
      feedInPieces(damage);
    }
    EXPECT_EQ(feed(video("k2", true)), -1) << "the last bytes of the damage were skipped";
    platform::setLogSink(nullptr);
    EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k0", "k1", "k2"}));
    EXPECT_EQ(logLines.size(), 2u);
  }
}

TEST_F(FrameStreamParserTest, ClearKeepsTheKeyFrameFlag) {
  feed(video("k", true));
  // Two blocks of 4, the second a byte short, so one is already joined and the other still held
  // when clear() drops both. The flag survives, so p needs no new key frame.
  Bytes partial = video("abcdefgh", false);
  partial.resize(partial.size() - 1);
  feed(partial);
  parser.clear();
  EXPECT_EQ(parser.bytesHeld(), 0u);
  feed(video("p", false));
  EXPECT_EQ(videoTexts(), (std::vector<std::string>{"k", "p"}));
}

TEST_F(FrameStreamParserTest, OversizeFrameIsDroppedWithALogLine) {
  std::vector<std::string> logLines;
  platform::setLogSink([&](const std::string& line) { logLines.push_back(line); });
  FrameStreamWriter bigBlocks(100'000);
  // One byte over the limit, and exactly at it below: the first is dropped, the second kept. Too
  // large a frame is not damage, so the call returns 0 and reading goes on behind it.
  const Bytes huge(DeviceProcessDoorBellData::kMaxFrameData + 1, 0x42);
  const Bytes fits(DeviceProcessDoorBellData::kMaxFrameData, 0x43);
  Bytes stream;
  bigBlocks.appendVideoFrame(stream, huge.data(), huge.size(), true, 1);
  bigBlocks.appendVideoFrame(stream, fits.data(), fits.size(), true, 2);
  EXPECT_EQ(feed(stream), 0);
  platform::setLogSink(nullptr);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].data, fits);
  EXPECT_EQ(deliveries[0].time, 2u);
  EXPECT_EQ(logLines.size(), 1u);
}

// More than the assembly buffer holds in one payload, and the same stream cut at random.
TEST_F(FrameStreamParserTest, AnyCutDeliversEveryFrame) {
  FrameStreamWriter blocks(1000);
  Bytes stream;
  std::vector<Bytes> frames;
  std::mt19937 random(6);
  for (int i = 0; i < 40; ++i) {
    Bytes frame(std::uniform_int_distribution<size_t>(1, 100'000)(random));
    for (auto& b : frame) b = static_cast<uint8_t>(random());
    // Frames 0, 10, 20 and 30 are key frames; frame 0 has to be one, or the parser would drop it
    // and those up to frame 9. The index serves as the time, which ties a delivery to its frame.
    blocks.appendVideoFrame(stream, frame.data(), frame.size(), i % 10 == 0, i);
    frames.push_back(std::move(frame));
  }
  // Makes sure the single payload is larger than the assembly buffer, so the parser has to work
  // through it in portions.
  ASSERT_GT(stream.size(), DeviceProcessDoorBellData::kAssemblySize);
  EXPECT_EQ(feed(stream), 0);
  ASSERT_EQ(deliveries.size(), frames.size());
  deliveries.clear();
  for (size_t at = 0; at < stream.size();) {
    const size_t n =
        std::min(stream.size() - at, std::uniform_int_distribution<size_t>(1, 1400)(random));
    // A piece that ends inside a block returns 0 as well: waiting for the rest is no error.
    EXPECT_EQ(feed(Bytes(stream.begin() + at, stream.begin() + at + n)), 0);
    at += n;
  }
  ASSERT_EQ(deliveries.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(deliveries[i].data, frames[i]) << i;
    EXPECT_EQ(deliveries[i].time, i);
  }
}

}  // namespace
}  // namespace media

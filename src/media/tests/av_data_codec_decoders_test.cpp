// The decoders that several AVDataCodecs share, reached from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "media/av_data_codec.h"
#include "media/h264_decoder.h"
#include "media/tests/stream_fixtures.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::waitUntil;

// The display loop decodes the live stream while history playback decodes on its own thread
// and a live view that opens again starts history playback afresh from the main thread. Each
// shared decoder serves one of them at a time: the live pictures come out exactly as a decoder
// of their own would make them, and history playback goes on after every fresh start.
TEST(AVDataCodec, SharedDecodersServeOneThreadAtATime) {
  constexpr int kW = 160, kH = 96;
  const auto frames = testing::encodedFrames(kW, kH, 30);  // one key frame, then P frames
  std::vector<std::vector<uint8_t>> expected;
  {
    QvH264Decoder own;
    YuvPictureBuffer picture;
    for (const auto& f : frames) {
      int w = 0, h = 0, key = 0;
      ASSERT_TRUE(own.decodeH264Data(f.bytes.data(), &picture, w, h,
                                     static_cast<int>(f.bytes.size()), 1, key));
      const size_t size = YuvPlaneLayout{w, h}.totalSize();
      expected.emplace_back(picture.data(), picture.data() + size);
    }
  }

  const auto parts = std::make_shared<CodecParts>();
  auto live = AVDataCodec::create(parts);
  auto history = AVDataCodec::create(parts);
  auto reopened = AVDataCodec::create(parts);
  live->initCodec();
  std::atomic<bool> stop = false;
  std::atomic<int> livePictures = 0, historyPictures = 0, wrongPictures = 0;
  std::thread displayLoop([&] {
    auto buffer = YuvPictureBuffer::make();
    for (size_t i = 0; !stop || i % frames.size() != 0; ++i) {
      const auto& f = frames[i % frames.size()];
      int w = 0, h = 0, key = 0;
      const int got = live->qv_decodeH264Data(f.bytes.data(), buffer.get(), w, h,
                                              static_cast<int>(f.bytes.size()), 1, key);
      const auto& want = expected[i % frames.size()];
      if (got != 1 || w != kW || h != kH || std::memcmp(buffer->data(), want.data(), want.size())) {
        ++wrongPictures;
      }
      ++livePictures;
    }
  });
  std::thread playback([&] {
    auto buffer = YuvPictureBuffer::make();
    for (size_t i = 0; !stop; ++i) {
      const auto& f = frames[i % frames.size()];
      int w = 0, h = 0;
      if (history->decodeH264Data(f.bytes.data(), buffer.get(), w, h,
                                  static_cast<int>(f.bytes.size()), 1) == 1) {
        if (w != kW || h != kH) ++wrongPictures;
        ++historyPictures;
      }
    }
  });
  for (int round = 0; round < 20; ++round) {
    const int before = historyPictures;
    // A fresh decoder shows pictures again from the next key frame on.
    ASSERT_TRUE(waitUntil([&] { return historyPictures > before; }));
    reopened->reInitDecoder();
  }
  const int liveBefore = livePictures;
  ASSERT_TRUE(waitUntil([&] { return livePictures > liveBefore + 30; }));
  stop = true;
  displayLoop.join();
  playback.join();
  EXPECT_EQ(wrongPictures, 0);
}

}  // namespace
}  // namespace media

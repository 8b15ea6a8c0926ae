#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace devsim {

// One encoded picture of the simulated device's stream.
struct EncodedFrame {
  std::vector<uint8_t> bytes;  // H.264 byte stream with start codes; SPS and PPS before an IDR
  bool keyFrame = false;
  uint64_t timeUs = 0;  // microseconds since 1970
};

// The simulated device's camera: a moving test pattern with a running clock, encoded live with
// libx264 as a device would (no B-frames, parameter sets repeated before every IDR, one key
// frame every keyFrameSeconds). Not thread-safe; one producer at a time.
class TestPatternEncoder {
 public:
  struct Options {
    int width = 640;
    int height = 360;
    int fps = 15;
    int keyFrameSeconds = 2;
    uint64_t startTimeUs = 0;  // time of the first frame; 0: now
    int grain = 0;             // luma noise amplitude, for camera-like detail
  };

  explicit TestPatternEncoder(Options options);
  ~TestPatternEncoder();
  TestPatternEncoder(const TestPatternEncoder&) = delete;
  TestPatternEncoder& operator=(const TestPatternEncoder&) = delete;

  // Draws and encodes the next picture; throws std::runtime_error when the encoder fails.
  EncodedFrame next();
  const Options& options() const { return options_; }

 private:
  void drawPicture(int index, uint64_t timeUs);

  Options options_;
  int index_ = 0;
  AVCodecContext* context_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace devsim

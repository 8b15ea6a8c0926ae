#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/audio_sample_buffer.h"
#include "media/thread_safe_delegate.h"
#include "platform/serial_queue.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace media {

struct AACError {
  int status = 0;  // the FFmpeg error code
  std::string message;
};

class AACEncoderDelegate {
 public:
  virtual ~AACEncoderDelegate() = default;
  // One ADTS header and its AAC packet, in the order encoded. On failure data is empty and
  // error says why. Called on "AAC Encoder Callback Queue".
  virtual void gotAACEncodedData(const std::vector<uint8_t>& data, int64_t timestampUs,
                                 const AACError* error) = 0;
};

// AAC-LC at 8 kHz mono. Input of any size and format is gathered in order and every full
// 1024-sample frame is encoded; flush() encodes the rest.
class AACEncoder {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kFrameSamples = 1024;

  AACEncoder();
  ~AACEncoder();
  AACEncoder(const AACEncoder&) = delete;
  AACEncoder& operator=(const AACEncoder&) = delete;

  void setDelegate(std::weak_ptr<AACEncoderDelegate> delegate);

  // Returns at once; encoding runs on "AAC Encoder Queue".
  void encode(AudioSampleBuffer buffer);
  // Encodes what is gathered (the last frame may be short), drains the codec and waits until
  // every packet has reached the delegate. The next encode starts a fresh stream.
  void flush();
  // Drops gathered samples and the codec's state without encoding them.
  void reset();
  // The app's end: runs what is queued and joins both queues' threads; what comes later runs
  // on the caller's thread.
  void end();

  static std::array<uint8_t, 7> adtsDataForPacketLength(int packetLength);

 private:
  struct Codec;

  void gather(const AudioSampleBuffer& buffer);
  bool setupEncoderFromSampleBuffer(const AudioSampleBuffer& buffer);
  void encodeFrame(const float* samples, int count);
  void drain();
  void deliver(std::vector<uint8_t> data, int64_t timestampUs, std::unique_ptr<AACError> error);
  void fail(int status, const char* what);
  void closeCodec();

  ThreadSafeDelegate<AACEncoderDelegate> delegate_;

  // Touched only on the encoder queue.
  std::unique_ptr<Codec> codec_;
  std::vector<float> pending_;  // converted samples waiting for a full frame
  int64_t streamStartUs_ = 0;   // time of the stream's first sample
  int64_t samplesIn_ = 0;       // samples handed to the codec since the stream started

  // The encoder queue goes first at destruction, so its last packets still reach the callbacks.
  platform::SerialQueue callbackQueue_{"AAC Encoder Callback Queue"};
  platform::SerialQueue encoderQueue_{"AAC Encoder Queue"};
};

}  // namespace media

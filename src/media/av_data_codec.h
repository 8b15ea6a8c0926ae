#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "media/aac_encoder.h"
#include "media/audio_sample_buffer.h"
#include "media/recording_fault.h"
#include "media/yuv_picture_buffer.h"

namespace media {

class AACEncoder;
class H264Decoder;
class QvH264Decoder;
class QvH264CovertToMP4;

// The decoders, the AAC encoder and the MP4 recorder that the codecs made over them share, each
// made on first use: the live view's engines hold one set for all its sessions.
class CodecParts {
 public:
  CodecParts();
  ~CodecParts();
  CodecParts(const CodecParts&) = delete;
  CodecParts& operator=(const CodecParts&) = delete;
  // The app's end: the sound encoder's queues run what they hold and their threads end.
  void end();

 private:
  friend class AVDataCodec;
  // A decoder and the lock that gives it to one thread at a time: the display loop, history
  // playback and a reopening live view may reach it at once, and a decoder is not made for that.
  template <class Decoder>
  struct SharedDecoder {
    std::mutex mutex;
    std::unique_ptr<Decoder> decoder;
    Decoder& ensure();
  };

  std::mutex mutex;  // making the encoder and recorder, choosing the encoder's delegate
  SharedDecoder<H264Decoder> h264Decode;
  SharedDecoder<QvH264Decoder> qvH264Decoder;
  std::atomic<AACEncoder*> aacEncoder{nullptr};
  std::atomic<QvH264CovertToMP4*> recorder{nullptr};
  std::weak_ptr<AACEncoderDelegate> encoderDelegate;
};

// What the live view decodes and records through, over a set of parts it may share with other
// codecs; a session keeps one of these.
class AVDataCodec : public AACEncoderDelegate, public std::enable_shared_from_this<AVDataCodec> {
 public:
  static std::shared_ptr<AVDataCodec> create(
      std::shared_ptr<CodecParts> parts = std::make_shared<CodecParts>());
  ~AVDataCodec() override;

  void initCodec();
  // History playback opens afresh; gathered sound is dropped.
  void reInitDecoder();

  // History playback: 1 with a picture (its size in width and height), else 0 and 0 x 0.
  int decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height, int length,
                     int isCopy);
  // Live: -1 without a picture buffer, else 1 with a picture, 0 without.
  int qv_decodeH264Data(const void* data, YuvPictureBuffer* yuv, int& width, int& height,
                        int length, int isCopy, int& isIFrame);

  void initMP4Converter();
  // Whether initMP4Converter has made the recorder: startRecord does nothing before.
  bool hasMP4Converter() const;
  // Opens Documents/recVideo/<seconds>.mp4; done (when given) is told whether it opened. Does
  // nothing, done included, without a recorder or while recording. failed (when given) is
  // called once, with why, if the recording ends without a whole file: on the writing thread
  // when a write fails (a full disk; the recording has ended and its file keeps what was
  // written whole), or in stopRecord when the file cannot be finished or no picture reached it.
  // began (when given) is called once, on the display loop, when the file has its first
  // picture (the next key frame): the recording's length counts from then.
  void startRecord(const std::function<void(bool)>& done = {},
                   std::function<void(RecordingFault)> failed = {},
                   std::function<void()> began = {});
  // Encodes the sound still gathered into the file, then closes it.
  void stopRecord();
  bool isRecording() const { return isStartRecord_; }
  // How long the recording's file plays so far, or the last one's once it is closed; zero
  // without a recorder (QvH264CovertToMP4::writtenLength). Any thread.
  std::chrono::microseconds recordedLength() const;

  // Every decoded live frame, recording or not, with its time in microseconds since 1970.
  void convertH264ToMP4(const uint8_t* frame, int width, int height, int len, int isIFrame,
                        int64_t frameTimeUs);
  // len counts 16-bit samples of 8 kHz mono sound; timeUs is the time of its first sample on
  // the frames' clock.
  void convertPCMToMP4(const int16_t* pcm, int len, int64_t timeUs);
  void convertAudioToMP4(const uint8_t* adts, int length, int64_t timeUs);

  void gotAACEncodedData(const std::vector<uint8_t>& data, int64_t timestampUs,
                         const AACError* error) override;

  static AudioSampleBuffer createAudioSample(const int16_t* pcm, unsigned byteCount,
                                             int64_t timeUs);

 private:
  explicit AVDataCodec(std::shared_ptr<CodecParts> parts) : parts_(std::move(parts)) {}
  void recordingBroke(uint64_t recording, RecordingFault fault);
  // Whether `recording` is the one still running.
  bool isCurrent(uint64_t recording);

  const std::shared_ptr<CodecParts> parts_;
  std::atomic<bool> isStartRecord_{false};
  std::mutex recordMutex_;  // the recording's outcome goes to its caller once
  uint64_t recording_ = 0;  // which recording is open
  std::function<void(RecordingFault)> failed_;
};

}  // namespace media

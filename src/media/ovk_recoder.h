#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/aac_encoder.h"
#include "media/audio_poll_thread.h"
#include "media/audio_sample_buffer.h"
#include "media/thread_safe_delegate.h"

class QAudioSource;
class QIODevice;
struct SwrContext;

namespace media {

class OvkRecoderDelegate {
 public:
  virtual ~OvkRecoderDelegate() = default;
  // One ADTS AAC packet and the microseconds since the recording started.
  virtual void dealAudioData(const std::vector<uint8_t>& /*data*/, int64_t /*timeOffsetUs*/) {}
  // One captured block as 8 kHz 16-bit mono PCM; valid only during the call.
  virtual void dealG711AudioData(const char* /*pcm*/, int /*len*/) {}
};

// Records the microphone in the device's own format on "Audio Capture Queue" and hands the
// sound on either as AAC packets with their time since the start, or (G.711 mode) as 8 kHz
// mono PCM ready for A-law.
class OvkRecoder : public AACEncoderDelegate, public std::enable_shared_from_this<OvkRecoder> {
 public:
  // The capture connection the recorder's own blocks come from.
  static constexpr int kAudioConnection = 1;

  static std::shared_ptr<OvkRecoder> create();
  ~OvkRecoder() override;

  void setDelegate(std::weak_ptr<OvkRecoderDelegate> delegate);
  void setIsG711Encoder(bool on) { isG711Encoder_ = on; }
  bool isG711Encoder() const { return isG711Encoder_; }

  void startOvkRecod();
  void stopOvkRecod();
  bool isRunning() const { return running_; }
  int64_t startTimeUs() const { return startTime_; }

  // The capture callback, public so it can be driven without a microphone.
  void captureOutput(const AudioSampleBuffer& buffer, int connection);
  void gotAACEncodedData(const std::vector<uint8_t>& data, int64_t timestampUs,
                         const AACError* error) override;

 private:
  OvkRecoder() = default;
  void setAudioCapture();
  void stopCapture();
  void getAudioData(const AudioSampleBuffer& buffer);
  void readCapture();
  std::shared_ptr<OvkRecoderDelegate> delegate() const;

  ThreadSafeDelegate<OvkRecoderDelegate> delegate_;
  std::atomic<bool> isG711Encoder_{false};
  std::atomic<bool> running_{false};
  std::atomic<int64_t> startTime_{0};
  AACEncoder aacEncoder_;
  // Capture chain, on audioQueue_.
  QAudioSource* session_ = nullptr;
  QIODevice* input_ = nullptr;
  int rate_ = 0, channels_ = 0;
  SwrContext* converter_ = nullptr;  // G.711 mode, kept while the format stays
  int converterRate_ = 0, converterChannels_ = 0;
  AudioPollThread audioQueue_{QStringLiteral("Audio Capture Queue"), 20};
};

}  // namespace media

/*
 * Wraps WebRTC's audio processing module to take the played sound out of the microphone signal.
 * The constructor sets it up once; after that, played samples go through analyzeRender as the
 * reference and captured ones through processCapture, which rewrites them in place. When the
 * module cannot be created, both calls return at once and the sound passes unchanged.
 */
#include "media/echo_canceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cstring>

#include "platform/dlog.h"

namespace media {
namespace {

void fill(webrtc::AudioFrame& frame, const int16_t* samples) {
  frame.sample_rate_hz_ = EchoCanceller::kSampleRate;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = EchoCanceller::kFrameSamples;
  std::memcpy(frame.data_, samples, EchoCanceller::kFrameSamples * sizeof(int16_t));
}

}  // namespace

EchoCanceller::EchoCanceller() {
  webrtc::Config config;
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  processing_.reset(webrtc::AudioProcessing::Create(config));
  if (!processing_) {
    DLOG("echo cancellation not available");
    return;
  }
  auto* aec = processing_->echo_cancellation();
  aec->Enable(true);
  aec->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
  processing_->high_pass_filter()->Enable(true);
}

EchoCanceller::~EchoCanceller() = default;

void EchoCanceller::analyzeRender(const int16_t* samples, int count) {
  if (!processing_) return;
  webrtc::AudioFrame frame;
  for (int at = 0; at + kFrameSamples <= count; at += kFrameSamples) {
    fill(frame, samples + at);
    processing_->AnalyzeReverseStream(&frame);
  }
}

void EchoCanceller::processCapture(int16_t* samples, int count, int delayMs) {
  if (!processing_) return;
  webrtc::AudioFrame frame;
  // With 200 samples this handles the frames at 0 and 80 and leaves the last 40 samples as
  // captured.
  for (int at = 0; at + kFrameSamples <= count; at += kFrameSamples) {
    fill(frame, samples + at);
    processing_->set_stream_delay_ms(delayMs);
    // On an error the captured samples stay as they were, so the voice goes on with its echo.
    if (processing_->ProcessStream(&frame) == 0) {
      std::memcpy(samples + at, frame.data_, kFrameSamples * sizeof(int16_t));
    }
  }
}

}  // namespace media

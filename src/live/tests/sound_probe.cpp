#include "sound_probe.h"

#include <QBuffer>
#include <QMediaDevices>

#include "media/g711.h"
#include "media/voice_format.h"
#include "platform/testing/wait.h"

namespace live::testing {

using media::voiceFormat;

MonitorRecorder::MonitorRecorder()
    : source_(std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), voiceFormat())) {}

// Stopped before it goes: Qt's PulseAudio source, destroyed while it runs, closes its stream and
// then handles its queued events, among them a feed it queued for what a read left over, which
// asks the closed stream what it holds and aborts in libpulse.
MonitorRecorder::~MonitorRecorder() { source_->stop(); }

void MonitorRecorder::start() {
  bytes_.clear();
  io_ = source_->start();
}

std::vector<int16_t> MonitorRecorder::heard() {
  if (io_) bytes_ += io_->readAll();
  std::vector<int16_t> pcm(size_t(bytes_.size()) / 2);
  if (!pcm.empty()) std::memcpy(pcm.data(), bytes_.constData(), pcm.size() * 2);
  return pcm;
}

TonePlayer::TonePlayer(double hz) {
  // Ten seconds of tone, looped by nobody: long enough for any test that plays it.
  constexpr int kSamples = 8000 * 10;
  pcm_.resize(kSamples * 2);
  auto* samples = reinterpret_cast<int16_t*>(pcm_.data());
  for (int i = 0; i < kSamples; ++i) {
    samples[i] = int16_t(8000 * std::sin(2 * M_PI * hz * i / 8000.0));
  }
  auto* buffer = new QBuffer(&pcm_);
  buffer->open(QIODevice::ReadOnly);
  buffer_.reset(buffer);
  sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), voiceFormat());
  sink_->start(buffer_.get());
}

TonePlayer::~TonePlayer() { sink_->stop(); }

bool waitUntilHeard(double hz) {
  MonitorRecorder room;
  room.start();
  return platform::testing::waitUntil([&] { return toneLevel(room.heard(), hz) > 2000; });
}

std::vector<int16_t> decodeALaw(const std::string& bytes) {
  std::vector<int16_t> pcm(bytes.size());
  media::G711Decoder(pcm.data(), bytes.data(), int(bytes.size()), 0);
  return pcm;
}

}  // namespace live::testing

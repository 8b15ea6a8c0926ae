#pragma once

#include <QAudioFormat>

namespace media {

// The devices' voice on the sound server: 8 kHz, mono, 16-bit.
inline QAudioFormat voiceFormat() {
  QAudioFormat format;
  format.setSampleRate(8000);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

}  // namespace media

#pragma once

#include <QIODevice>

#include "platform/qt_only.h"

namespace media {

// Starts a Qt sound stream (QAudioSource, QAudioSink) in push mode through Qt alone: starting
// copies the device's id, which Qt's PulseAudio engine shares with its own thread.
template <typename Stream>
QIODevice* startQtOnly(Stream& stream) {
  QIODevice* io = nullptr;
  platform::runQtOnly([&] { io = stream.start(); });
  return io;
}

}  // namespace media

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <map>
#include <tuple>

#include "clip_maker.h"
#include "events/clip_files.h"

namespace media_library::testing {

// Clips of a given length, made once per length (encoding is the slow part).
inline const QByteArray& clipBytes(double seconds, bool mov = false, int height = 90,
                                   int clockwise = 0) {
  static std::map<std::tuple<double, bool, int, int>, QByteArray> made;
  auto& bytes = made[{seconds, mov, height, clockwise}];
  if (bytes.isEmpty()) {
    devsim::ClipOptions options;
    options.seconds = seconds;
    options.width = 160;
    options.height = height;
    options.fps = 10;
    options.toneHz = 0;
    options.mov = mov;
    options.clockwise = clockwise;
    const std::string clip = devsim::makeClip(options);
    bytes = QByteArray(clip.data(), qsizetype(clip.size()));
  }
  return bytes;
}

// Puts a file into the clip folder.
inline void putClip(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(events::ClipFiles::folder());
  QFile file(QDir(events::ClipFiles::folder()).filePath(name));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace media_library::testing

#pragma once

// Clip folders as large as a full card's for the clip library's benchmarks.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>

#include "clip_maker.h"

// Fills `folder` with `count` clips named as the devices name them, hard links to four clips of
// 2 to 5 s made in `scratch`, so the files are real and the page cache warm. Returns the names.
inline QStringList fillWithClips(const QString& scratch, const QString& folder, int count) {
  QStringList made;
  for (int i = 0; i < 4; ++i) {
    const QString path = QDir(scratch).filePath(QString("made%1.bin").arg(i));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    const std::string clip =
        devsim::makeClip({.seconds = 2.0 + i, .width = 320, .height = 180, .fps = 10, .toneHz = 0});
    file.write(clip.data(), qint64(clip.size()));
    made << path;
  }
  QStringList names;
  for (int i = 0; i < count; ++i) {
    const QString name = QString("%1_%2.mp4").arg(1709600000 + i * 600).arg(i % 3);
    if (::link(QFile::encodeName(made[i % 4]).constData(),
               QFile::encodeName(QDir(folder).filePath(name)).constData()) != 0)
      std::abort();
    names << name;
  }
  return names;
}

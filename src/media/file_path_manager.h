#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace media {

// Names of the live recordings in Documents/"recVideo".
class FilePathManager {
 public:
  // Documents/recVideo/<seconds since 1970>.mp4, made unique within a second as
  // <seconds>_<n>.mp4 so a second recording never replaces the first.
  static QString getLocalRecordVideoPath();
  // Every entry of the folder, or nothing when it does not exist.
  static std::optional<QStringList> getLocalRecVideoFileNames();
  // The full path of an existing recording, or nothing.
  static std::optional<QString> getRECVideoPathWithFileName(const QString& name);

  static QString recordingsFolder();
};

}  // namespace media

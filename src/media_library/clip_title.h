#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "local_video_model.h"

namespace media_library {

// How a clip is named to the user: by its device and the moment it began, as the file name
// holds them, never by the file name itself while either is known.
struct ClipTitle {
  using DeviceName = std::function<std::optional<QString>(const QString& uid)>;
  // The uid in a name "<time>_<uid>.<ext>"; nothing when the second part is no uid.
  static std::optional<QString> deviceUid(const QString& fileName);
  // The question before the clip goes from this computer.
  static QString deleteQuestion(const LocalVideoModel& clip, const DeviceName& nameOf);
};

}  // namespace media_library

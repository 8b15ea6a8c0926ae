/*
 * Reads the device uid out of a clip's file name and words the delete question with as much as is
 * known of device and time, falling back to the file name.
 */
#include "clip_title.h"

#include <QFileInfo>

#include "platform/strings.h"

namespace media_library {

std::optional<QString> ClipTitle::deviceUid(const QString& fileName) {
  const QString base = QFileInfo(fileName).completeBaseName();
  // Cuts at the first underscore, so a uid may hold more: "17_AB_1.mp4" gives "AB_1".
  const qsizetype cut = base.indexOf(u'_');
  if (cut < 0 || cut + 1 == base.size()) return std::nullopt;
  return base.mid(cut + 1);
}

QString ClipTitle::deleteQuestion(const LocalVideoModel& clip, const DeviceName& nameOf) {
  const auto uid = deviceUid(clip.fileName);
  const std::optional<QString> device = uid && nameOf ? nameOf(*uid) : std::nullopt;
  const bool timed = clip.date != QLatin1String("other") && !clip.date.isEmpty();
  using platform::Strings;
  // Both values go into one arg call, so a "%2" inside a device name is not filled in.
  if (device && timed) return Strings::get("LocalVideoViewLanguage8").arg(*device, clip.date);
  if (device) return Strings::get("LocalVideoViewLanguage9").arg(*device);
  if (timed) return Strings::get("LocalVideoViewLanguage10").arg(clip.date);
  return Strings::get("LocalVideoViewLanguage3").replace(QLatin1String("%@"), clip.fileName);
}

}  // namespace media_library

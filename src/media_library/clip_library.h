#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <vector>

#include "local_video_model.h"

namespace media_library {

// How the library reads the clip folder: the writers name a clip after the moment it began,
// in seconds or microseconds since 1970 ("<seconds>_<n>.mp4", "<microseconds>_<uid>.mp4").
class ClipLibrary {
 public:
  // Only these count as clips, compared case-sensitively.
  static bool isClipName(const QString& fileName);
  // The value of the name's leading decimal number; 0 when it has none.
  static double leadingNumber(const QString& fileName);
  // Midnight starting 1 January 2000 in `zone`, in seconds since 1970.
  static double cutOff(const QTimeZone& zone);
  // "yyyy-MM-dd HH:mm:ss" of the name's moment in `zone`, or "other" when the name gives no
  // moment after the cut-off or one the calendar cannot hold.
  static QString dateForName(const QString& fileName, const QTimeZone& zone);
  // "m:ss" up to an hour, then "h:mm:ss", of the whole seconds.
  static QString durationText(double seconds);
  // The duration of a clip that cannot be read (an old recording cut short before its index) or
  // is shorter than a second (a recording cut off in its first second): listed so that it can
  // be seen and deleted, never played.
  static constexpr double kDamaged = -1;
  static bool isDamaged(const LocalVideoModel& clip) { return clip.duration < 0; }

  struct Reader {
    std::function<std::optional<QString>(const QString& fileName)> pathOf;
    std::function<std::optional<double>(const QString& path)> durationOf;
  };
  // The groups of the listed names: clips that cannot be read or are shorter than a second are
  // damaged, days without clips dropped, clips and days newest first with "other" leading.
  static std::vector<LocalVideoListModel> build(const QStringList& names, const QTimeZone& zone,
                                                const Reader& reader);
  static void sortDataSource(std::vector<LocalVideoListModel>& groups);
};

}  // namespace media_library

#include "clip_library.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace media_library {

bool ClipLibrary::isClipName(const QString& fileName) {
  return fileName.endsWith(".mp4") || fileName.endsWith(".mov");
}

double ClipLibrary::leadingNumber(const QString& fileName) {
  int end = 0;
  while (end < fileName.size() && fileName[end].isDigit() && fileName[end].unicode() < 128) ++end;
  if (end == 0) return 0;
  return fileName.left(end).toDouble();
}

double ClipLibrary::cutOff(const QTimeZone& zone) {
  return double(QDateTime(QDate(2000, 1, 1), QTime(0, 0), zone).toSecsSinceEpoch());
}

QString ClipLibrary::dateForName(const QString& fileName, const QTimeZone& zone) {
  const double cut = cutOff(zone);
  double v = leadingNumber(fileName);
  if (v > cut * 1e6) v /= 1e6;
  if (!(v > cut)) return QStringLiteral("other");
  // A number of dozens of digits is past any calendar: no date rather than a wrapped one.
  constexpr double kLastSecond = double(std::numeric_limits<qint64>::max() / 1000);
  if (v >= kLastSecond) return QStringLiteral("other");
  const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(v)), zone);
  if (!moment.isValid()) return QStringLiteral("other");
  return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ClipLibrary::durationText(double seconds) {
  const qint64 s = qint64(std::trunc(seconds));
  if (s <= 3600) return QString::asprintf("%lld:%02lld", s / 60, s % 60);
  return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

std::vector<LocalVideoListModel> ClipLibrary::build(const QStringList& names, const QTimeZone& zone,
                                                    const Reader& reader) {
  std::vector<LocalVideoListModel> groups;
  for (const QString& name : names) {
    if (!isClipName(name)) continue;
    LocalVideoModel clip;
    clip.fileName = name;
    clip.date = dateForName(name, zone);
    const QString group = clip.date == "other" ? clip.date : clip.date.section(' ', 0, 0);
    // A file gone since the listing has no path and so no length: it cannot be listed.
    const auto path = reader.pathOf(name);
    if (!path) continue;
    clip.filePath = *path;
    // A clip under a second plays as nothing: most often a recording cut off in its first
    // second, its header alone. Like one that cannot be read it is listed, to be deleted.
    const auto duration = reader.durationOf(clip.filePath);
    clip.duration = duration && *duration >= 1.0 ? *duration : kDamaged;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const LocalVideoListModel& g) { return g.groupName == group; });
    if (it == groups.end()) {
      groups.push_back({group, group, {}});
      it = groups.end() - 1;
    }
    it->videoFiles.push_back(std::move(clip));
  }
  sortDataSource(groups);
  return groups;
}

void ClipLibrary::sortDataSource(std::vector<LocalVideoListModel>& groups) {
  for (auto& group : groups) {
    std::sort(group.videoFiles.begin(), group.videoFiles.end(),
              [](const LocalVideoModel& a, const LocalVideoModel& b) { return b.date < a.date; });
  }
  std::sort(
      groups.begin(), groups.end(),
      [](const LocalVideoListModel& a, const LocalVideoListModel& b) { return b.date < a.date; });
  std::erase_if(groups, [](const LocalVideoListModel& g) { return g.videoFiles.empty(); });
}

}  // namespace media_library

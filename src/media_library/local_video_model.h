#pragma once

#include <QString>
#include <vector>

namespace media_library {

// One listed clip of the clip folder.
struct LocalVideoModel {
  QString fileName;  // as the folder lists it, extension included
  QString date;      // "yyyy-MM-dd HH:mm:ss" in the zone of the rebuild, or "other"
  QString filePath;
  double duration = 0;  // seconds
};

// One day of clips ("yyyy-MM-dd"), or "other" for the clips whose name gives no time.
struct LocalVideoListModel {
  QString date;  // the sort key, always the group name
  QString groupName;
  std::vector<LocalVideoModel> videoFiles;
};

}  // namespace media_library

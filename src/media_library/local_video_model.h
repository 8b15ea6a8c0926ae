#pragma once

#include <QString>
#include <vector>

#include "events/local_video_model.h"

namespace media_library {

using events::LocalVideoModel;

// One day of clips ("yyyy-MM-dd"), or "other" for the clips whose name gives no time.
struct LocalVideoListModel {
  QString date;  // the sort key, always the group name
  QString groupName;
  std::vector<LocalVideoModel> videoFiles;
};

}  // namespace media_library

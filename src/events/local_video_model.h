#pragma once

#include <QString>

namespace events {

// One stored clip of the clip folder, as the clip library lists it and the player plays it.
struct LocalVideoModel {
  QString fileName;  // as the folder lists it, extension included
  QString date;      // "yyyy-MM-dd HH:mm:ss" in the zone of the listing, or "other"
  QString filePath;
  double duration = 0;  // seconds
};

// What the clip library asks of the tab it sits in.
class LocalVideoManagerViewControllerDelegate {
 public:
  virtual ~LocalVideoManagerViewControllerDelegate() = default;
  virtual void playRecordVideoWithVideoPath(const QString& /*path*/) {}
  virtual void playRecordVideoWithVideoModel(const LocalVideoModel& /*model*/) {}
};

}  // namespace events

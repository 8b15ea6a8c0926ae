#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device_event_model.h"
#include "platform/ui/table_view.h"

namespace events {

// What the snapshot browser asks of the screen that opened it.
class QvPhotoBrowseViewControllerDelegate {
 public:
  virtual ~QvPhotoBrowseViewControllerDelegate() = default;
  // The view now showing a thumbnail for the picture of event `indexPath` to fly back to, with
  // `yPointOffet` set to how far the event lies beyond it; null when no thumbnail is on screen.
  virtual QWidget* getCurrentImageViewFrameWithIndexPath(const ui::IndexPath& indexPath,
                                                         double* yPointOffet) = 0;
};

// Opens the snapshot browser on `events` at `startIndex`, growing out of `startImageView`. The
// browser sits above this folder; the app hands the opener in.
using PhotoBrowserOpener = std::function<void(
    std::vector<DeviceEventModelPtr> events, int64_t startIndex, QWidget* startImageView,
    std::weak_ptr<QvPhotoBrowseViewControllerDelegate> delegate)>;

}  // namespace events

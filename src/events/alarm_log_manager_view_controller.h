#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "devices/device_list_entries.h"
#include "local_video_model.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class SegmentedControl;
}

namespace events {

class EventList1ViewController;

// The Messages tab's root: the event list and the clip library as two pages under a segmented
// control in the navigation bar; either page's clip opens the player over the tab.
class AlarmLogManagerViewController : public BaseViewController {
  Q_OBJECT

 public:
  static constexpr int kSegmentTag = 1000;
  // The clip library page, made once; its clips play through the delegate. The library sits
  // above this folder, so whoever builds the tab hands it in.
  using LibraryMaker = std::function<std::shared_ptr<ui::ViewController>(
      std::weak_ptr<LocalVideoManagerViewControllerDelegate>)>;

  explicit AlarmLogManagerViewController(LibraryMaker makeLibrary);
  ~AlarmLogManagerViewController() override;

  std::shared_ptr<EventList1ViewController> eventListVC();
  std::shared_ptr<ui::ViewController> localVMVC();
  ui::ViewController* currentVC() const { return currentVC_.get(); }
  ui::SegmentedControl* segmentedControl() const { return segment_; }

  // 0 the event list, 1 the library; other values do nothing.
  void selectViewControllerWithIndex(int index);
  // The device list's alarm handling: the event list in front, refreshing.
  void selectAlarmLogViewController();
  void playRecordVideoWithVideoPath(const QString& path);
  void playRecordVideoWithVideoModel(const LocalVideoModel& model);

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  ViewController* childForAppearance() const override { return currentVC_.get(); }

 private:
  class Players;
  void cutoverViewController(const std::shared_ptr<ui::ViewController>& from,
                             const std::shared_ptr<ui::ViewController>& to);
  void layoutPages();

  LibraryMaker makeLibrary_;
  std::shared_ptr<Players> players_;
  std::shared_ptr<EventList1ViewController> eventListVC_;
  std::shared_ptr<ui::ViewController> localVMVC_;
  std::shared_ptr<ui::ViewController> currentVC_;
  ui::SegmentedControl* segment_ = nullptr;
};

// What the device list asks of the Messages tab.
class AlarmNavigatorEntry : public devices::AlarmNavigator {
 public:
  void selectAlarmLogViewController(ui::ViewController* messagesRoot) override;
};

}  // namespace events

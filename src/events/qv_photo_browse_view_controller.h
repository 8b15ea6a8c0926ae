#pragma once

#include <vector>

#include "device_event_model.h"
#include "platform/ui/view_controller.h"
#include "platform/web_image_loader.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace events {

// The events' snapshots full screen, one at a time: the arrows page through them in list order,
// a tap on the picture closes it.
class QvPhotoBrowseViewController : public ui::ViewController {
  Q_OBJECT

 public:
  QvPhotoBrowseViewController(std::vector<DeviceEventModelPtr> dataSource, int64_t startIndex);

  int64_t currentIndex() const { return current_; }
  void showIndex(int64_t index);
  ui::ImageView* imageView() const { return imageView_; }

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<DeviceEventModelPtr> dataSource_;
  int64_t current_;
  ui::ImageView* imageView_ = nullptr;
  ui::Label* pageLabel_ = nullptr;
  ui::Button* previous_ = nullptr;
  ui::Button* next_ = nullptr;
  platform::WebImageLoader loader_;
};

}  // namespace events

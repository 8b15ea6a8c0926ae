#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "events/qv_photo_browse_view_controller_delegate.h"
#include "show_event_image_view.h"
#include "ui_foundation/base_view_controller.h"

namespace media_library {

using events::QvPhotoBrowseViewControllerDelegate;

// The event snapshots full screen, presented over the app's root screen: the paged view opens
// out of the tapped thumbnail and, on a tap, the picture flies back to where the opener says
// the event's thumbnail now is. One browser per opening.
class QvPhotoBrowseViewController : public BaseViewController, public ShowEventImageViewDelegate {
  Q_OBJECT

 public:
  QvPhotoBrowseViewController();
  ~QvPhotoBrowseViewController() override;

  // The opener the event list uses.
  static void open(std::vector<events::DeviceEventModelPtr> events, int64_t startIndex,
                   QWidget* startImageView,
                   std::weak_ptr<QvPhotoBrowseViewControllerDelegate> delegate);

  void setDelegate(std::weak_ptr<QvPhotoBrowseViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setDataSource(std::vector<events::DeviceEventModelPtr> models) {
    dataSource_ = std::move(models);
  }
  void setStartImageView(QWidget* view) { startImageView_ = view; }
  void setStartIndex(int64_t index) { startIndex_ = index; }

  // Presents the browser and opens the paged view. An empty list or a start index outside it
  // opens nothing; without a start thumbnail the browser goes again at once.
  void showPhotoBrowseViewController();
  void hidePhotoBrowseViewController();
  void dealShowPhotoBrowseViewController();
  void deviceOrientationDidChange();

  ShowEventImageView* eventImageView();
  QWidget* backView();
  double statusBarHeight() const { return statusBarHeight_; }

  QRect getCurrentImageViewFrameWithIndexPath(const std::optional<ui::IndexPath>& path) override;
  void eventImageViewWillHide() override;
  void eventImageViewDidHide() override;
  void eventImageViewDidShow() override;
  // Escape and Alt+Left close its menu while that is up, else the browser as a tap on the
  // picture does.
  bool keyboardBack() override;

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setBackdrop(const QColor& color);

  double statusBarHeight_ = 0;
  std::weak_ptr<QvPhotoBrowseViewControllerDelegate> delegate_;
  std::vector<events::DeviceEventModelPtr> dataSource_;
  QPointer<QWidget> startImageView_;
  int64_t startIndex_ = 0;
  QWidget* backView_ = nullptr;
  ShowEventImageView* eventImageView_ = nullptr;
};

}  // namespace media_library

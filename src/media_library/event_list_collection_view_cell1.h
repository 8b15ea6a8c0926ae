#pragma once

#include <QImage>
#include <QRect>
#include <memory>

#include "events/device_event_model.h"
#include "platform/ui/collection_view.h"
#include "platform/web_image_loader.h"

namespace ui {
class ActivityIndicatorView;
class TapGestureRecognizer;
}  // namespace ui

namespace media_library {

class ImageZoomScrollView;

class EventListCollectionViewCellDelegate {
 public:
  virtual ~EventListCollectionViewCellDelegate() = default;
  // A single tap on page `index`: where the picture flies back to (a null rectangle for none).
  // The host starts closing before it answers.
  virtual QRect didClickSingleTapWithIndex(qint64 /*index*/) { return {}; }
  virtual void didClickSingleTap() {}
};

// One page of the snapshot browser: the event's snapshot fitted to the page and zoomable, grown
// out of the tapped thumbnail when the browser opens, flown back on a single tap.
//
// Only http and https addresses are loaded; a record without one (no snapshot, a door-lock
// event, any other scheme) shows the placeholder, unzoomable, with nothing of the page the cell
// showed before. A download that fails or gives an empty picture is a failed download.
class EventListCollectionViewCell1 : public ui::CollectionViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("EventListCollectionViewCell1"); }
  static constexpr const char* kPlaceholder = "eventListPlaceholder1";

  EventListCollectionViewCell1();

  void setDelegate(EventListCollectionViewCellDelegate* delegate) { delegate_ = delegate; }
  void setIndex(qint64 index) { index_ = index; }
  qint64 index() const { return index_; }
  void updateDeviceOrientation(qint64 orientation);
  void refreshUIWithModel(const events::DeviceEventModel& model, qint64 startIndex,
                          const QRect& startRect);
  // The page's own picture once loaded; null while loading, after a failure and for a page
  // without a snapshot (never the placeholder).
  QImage getImage() const { return picture_; }

  ImageZoomScrollView* imageZoomView() const { return zoom_; }
  ui::ActivityIndicatorView* indicatoerView() const { return indicator_; }
  QWidget* backView() const { return backView_; }
  bool isZoomable() const { return zoomable_; }
  // A download for this page is under way.
  bool isLoading() const { return loading_; }
  QSizeF pageSize() const { return {screenWidth_, screenHeight_}; }

  void handleSingleTap();
  void handleDoubleTap(QPointF inViewport);
  void hideImageViewWithEndRect(const QRect& rect);

 signals:
  // The picture or the placeholder took its place after a load (tests, screenshots).
  void pageShown();

 private:
  void showExistsImage(const QImage& picture);
  void changeImageViewSize(const QImage& picture);
  void showPlaceholder(bool grow);
  void setZoomable(bool zoomable);
  void layoutPage();
  // The size of a fitted picture's or placeholder's frame on whole points, centred on the screen
  // as the zoom view centres its picture.
  QRect onPage(const QRectF& frame) const;
  void placeImage(const QRect& frame);

  EventListCollectionViewCellDelegate* delegate_ = nullptr;
  qint64 index_ = 0;
  qint64 startIndex_ = 0;
  QRect startRect_;
  double screenWidth_;
  double screenHeight_;
  qint64 curDeviceOrientation_ = 0;
  bool zoomable_ = false;
  bool loading_ = false;
  QImage picture_;
  QWidget* backView_;
  ImageZoomScrollView* zoom_;
  ui::ActivityIndicatorView* indicator_;
  platform::WebImageLoader loader_;
};

}  // namespace media_library

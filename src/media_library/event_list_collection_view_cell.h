#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QVariantAnimation>
#include <functional>

#include "event_list_collection_view_cell1.h"
#include "events/device_event_model.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/web_image_loader.h"

namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class PanGestureRecognizer;
}  // namespace ui

namespace media_library {

// The older snapshot page: it zooms and moves one picture itself (a scale about the touched
// point) instead of using a zoom view. No screen uses it.
//
// Widgets have no transform, so the picture's transform is kept here as a scale about an
// anchor point at a position, and the image view's geometry is the frame that gives.
class EventListCollectionViewCell : public ui::CollectionViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("EventListCollectionViewCell"); }

  EventListCollectionViewCell();

  void setDelegate(EventListCollectionViewCellDelegate* delegate) { delegate_ = delegate; }
  void setIndex(qint64 index) { index_ = index; }
  qint64 index() const { return index_; }
  void updateDeviceOrientation(qint64 orientation);
  // Returns the picture to rest (a cell reused while zoomed shows its next page unzoomed) and
  // loads the record's snapshot; only http and https addresses are loaded.
  void refreshUIWithModel(const events::DeviceEventModel& model, qint64 startIndex,
                          QPointF startCenter);
  // The page's own picture once loaded; null while loading and after a failure.
  QImage getImage() const { return picture_; }
  void setCountString(const QString& text);
  // Shrinks the picture towards `end` while the page fades, then restores it.
  void endRefreshUIWithEndCenter(QPointF end);

  void handleSingleTap();
  void handleDoubleTap(QPointF location);
  // `scale` is the pinch's total since it began.
  void handlePinch(ui::GestureRecognizer::State state, double scale, QPointF location);
  void handlePan(ui::GestureRecognizer::State state, QPointF translation);
  bool panReceivesTouches() const;

  double tmpScale() const { return tmpScale_; }
  double transformScale() const { return scale_; }
  // The image view's frame with its transform applied.
  QRectF imageFrame() const;
  QPointF imageCenter() const { return imageFrame().center(); }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  bool isLoading() const { return loading_; }
  ui::ImageView* imageView() const { return imageView_; }
  ui::Label* countLabel() const { return countLabel_; }
  QWidget* backView() const { return backView_; }
  ui::ActivityIndicatorView* indicatoerView() const { return indicator_; }

 signals:
  // A load ended: the picture or, after a failure, the placeholder stays (tests).
  void pageShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutReference();
  void anchorAt(QPointF p);
  void resetAnchor();
  void setImageCenter(QPointF c);
  void apply();
  QPointF kept(QPointF proposed) const;
  // Moves the transform's scale and the picture's centre to the targets in 0.3 s.
  void animateTo(double scale, QPointF center, std::function<void()> done = {});

  EventListCollectionViewCellDelegate* delegate_ = nullptr;
  qint64 index_ = 0;
  qint64 startIndex_ = 0;
  QPointF startCenter_;
  double screenWidth_;
  double screenHeight_;

  double tmpScale_ = 1.0;
  QPointF tmpCenter_;
  QPointF originalCenter_;
  QPointF originalPosition_;
  QSizeF originalSize_;

  // The picture's transform: untransformed size, anchor (unit), anchor's place, scale.
  QSizeF bounds_;
  QPointF anchor_{0.5, 0.5};
  QPointF position_;
  double scale_ = 1.0;

  bool loading_ = false;
  QImage picture_;
  QWidget* backView_;
  ui::ImageView* imageView_;
  ui::ActivityIndicatorView* indicator_;
  ui::Label* countLabel_;
  ui::PanGestureRecognizer* pan_;
  QVariantAnimation animation_;
  std::function<void()> animationDone_;
  platform::WebImageLoader loader_;
};

}  // namespace media_library

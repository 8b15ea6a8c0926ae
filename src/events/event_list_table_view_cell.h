#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "device_event_model.h"
#include "platform/ui/table_view_cell.h"
#include "platform/web_image_loader.h"

class CircleProgressView;

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace events {

// What an event row reports; every operation may be left out.
class EventListTableViewCellDelegate {
 public:
  virtual ~EventListTableViewCellDelegate() = default;
  virtual void clickThumpImageView(const QImage& /*image*/, const QRect& /*rect*/,
                                   int64_t /*index*/, std::optional<ui::IndexPath> /*indexPath*/) {}
  virtual void clickPlayButtonWithIndexPath(std::optional<ui::IndexPath> /*indexPath*/) {}
  virtual void clickProgressViewWithIndexPath(std::optional<ui::IndexPath> /*indexPath*/,
                                              CircleProgressView* /*progressView*/) {}
};

// One event: its time on a time line, what happened, the device, a snapshot or an icon, and a
// play button or, while the clip is fetched, a progress ring. The row decides nothing; taps go
// to its delegate.
class EventListTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("EventListTableViewCell"); }
  static QColor lineColor() { return {18, 150, 219}; }

  // `thumbWidth` is the list's thumbnail width, the width icons are scaled to.
  explicit EventListTableViewCell(double thumbWidth);

  void setDelegate(std::weak_ptr<EventListTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void refreshUIWithModel(const DeviceEventModelPtr& event);
  void updateProgressViewWithProgress(double progress, bool hidden);
  // Keeps the image and shows it scaled to the thumbnail width, scaling off the main thread; a
  // result that comes back after the row was filled again is dropped.
  void updateThumpImageViewFrameWithImage(const QImage& image);

  int64_t index = 0;
  std::optional<ui::IndexPath> indexPath;

  ui::ImageView* thumpImageView() const { return thumpImageView_; }
  ui::Button* playButton() const { return playButton_; }
  CircleProgressView* progressView() const { return progressView_; }
  ui::Label* timeLabel() const { return timeLabel_; }
  ui::Label* eventLabel() const { return eventLabel_; }
  ui::Label* deviceLabel() const { return deviceLabel_; }
  QImage originalImage() const { return originalImage_; }
  // Taps, as the views send them.
  void clickTap();
  void clickPlayButton();
  void clickProgressView();

 protected:
  void layoutSubviews() override;
  void prepareForReuse() override;
  // Enter and Space on the row the keys reached: as a tap on its picture.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showSnapshot(const DeviceEventModelPtr& event);

  const double imageViewWidth_;
  std::weak_ptr<EventListTableViewCellDelegate> delegate_;
  ui::Label* timeLabel_;
  ui::Label* eventLabel_;
  ui::Label* deviceLabel_;
  ui::ImageView* thumpImageView_;
  ui::Button* playButton_;
  CircleProgressView* progressView_;
  QWidget* dot_;
  QWidget* line_;
  QImage originalImage_;
  uint64_t fill_ = 0;  // counts fills, so a late scaled icon finds out it is stale
  platform::WebImageLoader snapshot_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace events

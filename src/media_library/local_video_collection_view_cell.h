#pragma once

#include <QImage>
#include <atomic>
#include <functional>
#include <memory>

#include "local_video_model.h"
#include "platform/ui/collection_view.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace media_library {

class LocalVideoCollectionViewCellDelegate {
 public:
  virtual ~LocalVideoCollectionViewCellDelegate() = default;
  virtual void didClickDeleteButtonWithIndexPath(ui::IndexPath /*path*/) {}
  virtual void didClickPlayButtonWithIndexPath(ui::IndexPath /*path*/) {}
};

// One clip of the grid: its thumbnail, its length, a play and a delete button. The thumbnail is
// made on the background pool; a job whose cell has moved on (scrolled away or handed another
// clip) is dropped before it starts, and its result, should it finish, is never shown.
class LocalVideoCollectionViewCell : public ui::CollectionViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("LocalVideoCollectionViewCell"); }
  // Where thumbnails are made: a background pool of their own, unless a test or benchmark
  // hands in another runner (none: the pool again).
  using Runner = std::function<void(std::function<void()>)>;
  static void setThumbnailRunner(Runner runner);

  LocalVideoCollectionViewCell();
  ~LocalVideoCollectionViewCell() override;

  void setDelegate(LocalVideoCollectionViewCellDelegate* delegate) { delegate_ = delegate; }
  void setIndexPath(ui::IndexPath path) { indexPath_ = path; }
  ui::IndexPath indexPath() const { return indexPath_; }

  void refreshUIWithVideoFileModel(const LocalVideoModel& model);
  static QImage getThumbnailWithFilePath(const QString& path);
  // Drops the thumbnail job under way, if any.
  void cancelThumbnail();

  ui::ImageView* thumImageView() const { return thumImageView_; }
  ui::Button* playButton() const { return playButton_; }
  ui::Button* deleteButton() const { return deleteButton_; }
  ui::Label* durationLabel() const { return durationLabel_; }
  // The path whose thumbnail is shown or coming.
  QString thumbnailPath() const { return path_; }

  void clickPlayButton();
  void clickDeleteButton();

 signals:
  // A thumbnail was put in place (tests, screenshots).
  void thumbnailShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Job {
    std::atomic<bool> dropped{false};
    LocalVideoCollectionViewCell* cell;  // main thread, and only while not dropped
  };

  LocalVideoCollectionViewCellDelegate* delegate_ = nullptr;
  ui::IndexPath indexPath_;
  QString path_;
  std::shared_ptr<Job> job_;
  ui::ImageView* thumImageView_;
  ui::Button* playButton_;
  ui::Button* deleteButton_;
  ui::Label* durationLabel_;
};

}  // namespace media_library

/*
 * Fills a grid cell with a clip's length and thumbnail and passes its taps to the delegate with
 * the cell's index path. Each refresh drops the previous thumbnail job and starts a new one, which
 * makes the picture on the runner and hands it back on the main queue. Job and cell share only a
 * small record with a flag, so a job may outlive its cell.
 */
#include "local_video_collection_view_cell.h"

#include <thread>

#include "clip_library.h"
#include "image_cache/pok_image_cache.h"
#include "platform/background_pool.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "ui_foundation/my_image.h"

namespace media_library {

namespace {

void onPool(std::function<void()> work) {
  platform::BackgroundPool::global().async(std::move(work));
}

LocalVideoCollectionViewCell::Runner& runner() {
  static LocalVideoCollectionViewCell::Runner run = onPool;
  return run;
}

}  // namespace

void LocalVideoCollectionViewCell::setThumbnailRunner(Runner run) {
  // An empty runner would throw when called, so it is replaced by the pool.
  runner() = run ? std::move(run) : onPool;
}

LocalVideoCollectionViewCell::LocalVideoCollectionViewCell()
    : ui::CollectionViewCell(getString()),
      thumImageView_(new ui::ImageView(this)),
      playButton_(new ui::Button(this)),
      deleteButton_(new ui::Button(this)),
      durationLabel_(new ui::Label(this)) {
  thumImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  thumImageView_->setBackgroundColor(QColor(200, 200, 204));
  playButton_->setImage(ui::Image::named("play_ic"));
  deleteButton_->setImage(ui::Image::named("local_video_delete_ic"));
  durationLabel_->setTextColor(Qt::white);
  durationLabel_->setFont(ui::Style::systemFont(13));
  durationLabel_->setAlignment(Qt::AlignRight);
  connect(playButton_, &QAbstractButton::clicked, this, [this] { clickPlayButton(); });
  connect(deleteButton_, &QAbstractButton::clicked, this, [this] { clickDeleteButton(); });
  new ui::TapGestureRecognizer(thumImageView_, [this](auto&) { clickPlayButton(); });
}

LocalVideoCollectionViewCell::~LocalVideoCollectionViewCell() {
  // A job still queued holds a bare pointer to this cell; the flag keeps it from being used after
  // this point.
  cancelThumbnail();
  DLOG("dealloc");
}

void LocalVideoCollectionViewCell::resizeEvent(QResizeEvent* event) {
  ui::CollectionViewCell::resizeEvent(event);
  thumImageView_->setGeometry(rect());
  playButton_->setGeometry(width() / 2 - 22, height() / 2 - 22, 44, 44);
  deleteButton_->setGeometry(width() - 36, 0, 36, 36);
  durationLabel_->setGeometry(8, height() - 24, width() - 16, 20);
}

void LocalVideoCollectionViewCell::cancelThumbnail() {
  // The flag is set before the reference goes, since the job's closures keep their own share of
  // the record and look only at the flag.
  if (job_) job_->dropped = true;
  job_.reset();
}

QImage LocalVideoCollectionViewCell::getThumbnailWithFilePath(const QString& path) {
  return MyImage::getImageFilePath(path);
}

void LocalVideoCollectionViewCell::refreshUIWithVideoFileModel(const LocalVideoModel& model) {
  cancelThumbnail();
  // A reused cell would otherwise show the previous clip's picture until the new one arrives.
  thumImageView_->setImage({});
  // A damaged clip shows a text in place of its length and has no play button, though its
  // thumbnail is still requested.
  const bool damaged = ClipLibrary::isDamaged(model);
  durationLabel_->setText(damaged ? platform::Strings::get("LocalVideoViewLanguage7")
                                  : ClipLibrary::durationText(model.duration));
  playButton_->setHidden(damaged);
  path_ = model.filePath;
  auto job = std::make_shared<Job>();
  job->cell = this;
  job_ = job;
  // The closure takes the record and a copy of the path, not the cell, whose members belong to the
  // main thread.
  runner()([job, path = path_] {
    if (job->dropped) return;
    QImage picture = getThumbnailWithFilePath(path);
    // The pixels are copied for the hop, so no buffer is shared with the cache's thread.
    picture.detach();
    platform::MainQueue::async([job, picture = std::move(picture)] {
      // Checked again because the cell may have moved on while the picture was made. Cells are
      // refreshed and destroyed on this same thread, so the pointer stays valid for the rest of
      // the block.
      if (job->dropped) return;
      LocalVideoCollectionViewCell* cell = job->cell;
      cell->job_.reset();
      cell->thumImageView_->setImage(picture.isNull() ? ui::Image() : ui::Image(picture));
      emit cell->thumbnailShown();
    });
  });
}

void LocalVideoCollectionViewCell::clickPlayButton() {
  DLOG("play %d-%d", indexPath_.section, indexPath_.row);
  if (delegate_) delegate_->didClickPlayButtonWithIndexPath(indexPath_);
}

void LocalVideoCollectionViewCell::clickDeleteButton() {
  DLOG("delete %d-%d", indexPath_.section, indexPath_.row);
  if (delegate_) delegate_->didClickDeleteButtonWithIndexPath(indexPath_);
}

}  // namespace media_library

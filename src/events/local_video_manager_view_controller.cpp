/*
 * Lists the clips of the clip folder in a table and passes a tapped one to a weakly held delegate.
 * reloadVideos rebuilds videos_ from the folder, and the table's callbacks read that vector by
 * row, so the table is reloaded whenever it changes. It runs once at load and again after each
 * notice of a stored download. The file name carries the start time, from which both the order and
 * the row's title are taken.
 */
#include "local_video_manager_view_controller.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include "clip_duration.h"
#include "clip_files.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view_cell.h"

namespace events {

LocalVideoManagerViewController::LocalVideoManagerViewController() = default;

LocalVideoManagerViewController::~LocalVideoManagerViewController() {
  // Ends the registration made in viewDidLoad under the same this pointer.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LocalVideoManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("LocalVideoViewLanguage1"));
  table_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setRowHeight(56);
  table_->setBackgroundColor(ui::Style::background());
  table_->registerCell("LocalVideoCell", [] {
    return new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, "LocalVideoCell");
  });
  table_->setGeometry(rect());
  // shared_from_this needs a shared_ptr that already owns the screen, so this cannot move into the
  // constructor.
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::DownloadVideoFileSuccessfully,
      [weak](const platform::Notification&) {
        // The reload touches widgets, so it goes through the main queue whichever thread posted
        // the notice; the weak pointer covers a screen closed in between.
        platform::MainQueue::async([weak] {
          if (auto self = weak.lock()) self->reloadVideos();
        });
      });
  reloadVideos();
}

void LocalVideoManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize may come before viewDidLoad has made the table.
  if (table_) table_->setGeometry(rect());
}

void LocalVideoManagerViewController::reloadVideos() {
  videos_.clear();
  const auto names = ClipFiles::getLocalRecVideoFileNames();
  QStringList clips;
  // A folder listing that gives nothing counts as an empty list, and the table is emptied. The
  // ending test below is case-sensitive.
  for (const auto& name : names.value_or(QStringList())) {
    if (name.endsWith(".mp4") || name.endsWith(".mov")) clips.append(name);
  }
  // The leading number is the second the clip began: newest first.
  std::sort(clips.begin(), clips.end(), [](const QString& a, const QString& b) {
    // The part before the first "_" or "." is compared as a number: "1700000000_a.mp4" gives
    // 1700000000. A name without a leading number gives 0 and sorts last.
    return a.section(QRegularExpression("[_.]"), 0, 0).toLongLong() >
           b.section(QRegularExpression("[_.]"), 0, 0).toLongLong();
  });
  for (const auto& name : clips) {
    const QString path = ClipFiles::folder() + "/" + name;
    videos_.push_back({path, double(clipDurationSeconds(path))});
  }
  if (table_) table_->reloadData();
}

// Reads videos_ without a range check, relying on numberOfRows reporting the same vector's size.
ui::TableViewCell* LocalVideoManagerViewController::cellForRow(ui::TableView* table,
                                                               ui::IndexPath path) {
  auto* cell = table->dequeueReusableCell("LocalVideoCell");
  const auto& video = videos_[size_t(path.row)];
  const QString name = QFileInfo(video.filePath).fileName();
  const qint64 second = name.section(QRegularExpression("[_.]"), 0, 0).toLongLong();
  // Shown in the computer's local time zone.
  cell->textLabel()->setText(QDateTime::fromSecsSinceEpoch(second).toString("yyyy-MM-dd HH:mm:ss"));
  // Fractions are cut and minutes do not roll over into hours: 75.9 seconds show as "01:15", 3725
  // as "62:05".
  const int s = int(video.duration);
  cell->detailTextLabel()->setText(QString::asprintf("%02d:%02d  ", s / 60, s % 60) + name);
  return cell;
}

void LocalVideoManagerViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (path.row < 0 || path.row >= int(videos_.size())) return;
  const auto& video = videos_[size_t(path.row)];
  // A clip with a negative duration is listed but does not play.
  if (video.duration < 0) return;
  if (auto delegate = delegate_.lock()) delegate->playRecordVideoWithVideoModel(video);
}

}  // namespace events

#include "local_video_manager_view_controller.h"

#include <QDir>
#include <QTimeZone>

#include "clip_library.h"
#include "devices/image_cache/pok_image_cache.h"
#include "events/clip_duration.h"
#include "events/clip_files.h"
#include "platform/background_pool.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view_cell.h"

namespace media_library {

namespace {
constexpr const char* kCell = "LocalVideoCollectionViewCell";
}

LocalVideoManagerViewController::LocalVideoManagerViewController() = default;

std::shared_ptr<LocalVideoManagerViewController> LocalVideoManagerViewController::withDelegate(
    std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate) {
  auto library = std::make_shared<LocalVideoManagerViewController>();
  library->setDelegate(std::move(delegate));
  return library;
}

LocalVideoManagerViewController::~LocalVideoManagerViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LocalVideoManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  table_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setRowHeight(56);
  table_->setBackgroundColor(ui::Style::background());
  table_->registerCell(
      kCell, [] { return new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, kCell); });
  table_->setGeometry(rect());
  header_ = new ui::RefreshControl(table_);
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { getLocalRecVideoFiles(); });
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::DownloadVideoFileSuccessfully,
      [weak](const platform::Notification&) {
        platform::MainQueue::async([weak] {
          if (auto self = weak.lock()) self->getLocalRecVideoFiles();
        });
      });
}

void LocalVideoManagerViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (isToSubVC_) {
    isToSubVC_ = false;
    return;
  }
  header_->beginRefreshing();
  getLocalRecVideoFiles();
}

void LocalVideoManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (table_) table_->setGeometry(rect());
}

void LocalVideoManagerViewController::getLocalRecVideoFiles() {
  dataSource_.clear();
  if (table_) table_->reloadData();
  const quint64 rebuild = ++rebuild_;
  // The zone is read afresh for every rebuild: a zone change shows at the next one.
  const QTimeZone zone = QTimeZone::systemTimeZone();
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  platform::BackgroundPool::global().async([weak, rebuild, zone] {
    if (weak.expired()) return;
    const auto names = events::ClipFiles::getLocalRecVideoFileNames().value_or(QStringList());
    auto groups = ClipLibrary::build(
        names, zone, {&events::ClipFiles::getRECVideoPathWithFileName, &events::clipDuration});
    platform::MainQueue::async([weak, rebuild, groups = std::move(groups)]() mutable {
      auto self = weak.lock();
      if (!self || rebuild != self->rebuild_) return;
      self->install(std::move(groups));
    });
  });
}

void LocalVideoManagerViewController::install(std::vector<LocalVideoListModel> groups) {
  dataSource_ = std::move(groups);
  if (table_) table_->reloadData();
  if (header_ && header_->isRefreshing()) header_->endRefreshing();
  if (rebuilt_) rebuilt_();
}

const LocalVideoModel* LocalVideoManagerViewController::clipAt(ui::IndexPath path) const {
  if (path.section < 0 || size_t(path.section) >= dataSource_.size()) return nullptr;
  const auto& clips = dataSource_[size_t(path.section)].videoFiles;
  if (path.row < 0 || size_t(path.row) >= clips.size()) return nullptr;
  return &clips[size_t(path.row)];
}

int LocalVideoManagerViewController::numberOfRows(ui::TableView*, int section) {
  if (section < 0 || size_t(section) >= dataSource_.size()) return 0;
  return int(dataSource_[size_t(section)].videoFiles.size());
}

ui::TableViewCell* LocalVideoManagerViewController::cellForRow(ui::TableView* table,
                                                               ui::IndexPath path) {
  auto* cell = table->dequeueReusableCell(kCell);
  const LocalVideoModel* clip = clipAt(path);
  cell->textLabel()->setText(clip ? ClipLibrary::durationText(clip->duration) : QString());
  cell->detailTextLabel()->setText(clip ? clip->fileName : QString());
  return cell;
}

QWidget* LocalVideoManagerViewController::viewForHeader(ui::TableView* table, int section) {
  auto* label = new ui::Label(table);
  if (section >= 0 && size_t(section) < dataSource_.size())
    label->setText("  " + dataSource_[size_t(section)].groupName);
  return label;
}

void LocalVideoManagerViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  didClickPlayButtonWithIndexPath(path);
}

void LocalVideoManagerViewController::didClickPlayButtonWithIndexPath(ui::IndexPath path) {
  const LocalVideoModel* clip = clipAt(path);
  auto delegate = delegate_.lock();
  if (!clip || !delegate || clip->duration < 0) return;
  isToSubVC_ = true;
  delegate->playRecordVideoWithVideoModel(*clip);
}

void LocalVideoManagerViewController::didClickDeleteButtonWithIndexPath(ui::IndexPath path) {
  const LocalVideoModel* clip = clipAt(path);
  if (!clip || presentedViewController()) return;
  const QString fileName = clip->fileName;
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("LocalVideoViewLanguage2"),
      platform::Strings::get("LocalVideoViewLanguage3").replace("%@", fileName));
  alert->addAction(
      {platform::Strings::get("LocalVideoViewLanguage5"), ui::AlertAction::Style::Default, {}});
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  alert->addAction({platform::Strings::get("LocalVideoViewLanguage4"),
                    ui::AlertAction::Style::Default, [weak, fileName] {
                      if (auto self = weak.lock()) self->deleteClip(fileName);
                    }});
  presentViewController(alert, true);
}

void LocalVideoManagerViewController::deleteClip(const QString& fileName) {
  if (!events::ClipFiles::deleteRecVideoFileWithFileName(fileName)) return;
  // The thumbnail goes with its clip: a clip stored later under this name gets its own.
  PokImageCache::shareImageCache().removeImageForKey(
      QDir(events::ClipFiles::folder()).filePath(fileName));
  for (auto group = dataSource_.begin(); group != dataSource_.end(); ++group) {
    auto& clips = group->videoFiles;
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const LocalVideoModel& m) {
      return m.fileName == fileName;
    });
    if (clip == clips.end()) continue;
    clips.erase(clip);
    if (clips.empty()) dataSource_.erase(group);
    break;
  }
  if (table_) table_->reloadData();
}

}  // namespace media_library

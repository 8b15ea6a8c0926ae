/*
 * Lists the recorded clips in a two-column grid, one section per group, and lets the user play or
 * delete them. The list is rebuilt on the background pool when the view appears, on a pull to
 * refresh and after a finished download, then installed on the main queue, where the grid reads
 * it. A rebuild counter lets only the latest result through. Callbacks that may run late hold weak
 * references, so the controller has to be owned by a shared_ptr before its view loads.
 */
#include "local_video_manager_view_controller.h"

#include <QTimeZone>

#include "clip_library.h"
#include "clip_title.h"
#include "devices/global_device_models_manager.h"
#include "events/clip_files.h"
#include "local_view_head_collection_reusable_view.h"
#include "media/clip_length.h"
#include "platform/background_pool.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/style.h"
#include "qv_collection_view_flow_layout.h"

namespace media_library {

namespace {

const QColor kLightGrey(240, 240, 242);

// Two columns that fill the width exactly: 20-point insets and a 20-point gap.
std::unique_ptr<QvCollectionViewFlowLayout> clipGridLayout() {
  auto layout = std::make_unique<QvCollectionViewFlowLayout>();
  const double width = ui::Screen::size().width();
  // The 60 points are two insets and one gap: a width of 400 gives items 170 wide and 127.5 high,
  // and 20 + 170 + 20 + 170 + 20 is 400 again.
  const double item = (width - 60) / 2;
  layout->itemSize = QSizeF(item, item * 0.75);
  layout->headerReferenceSize = QSizeF(width, 30);
  layout->minimumLineSpacing = 10;
  layout->minimumInteritemSpacing = 20;
  layout->sectionInset = QMarginsF(20, 10, 20, 10);
  return layout;
}

void fill(QWidget* view, const QColor& color) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, color);
  view->setPalette(palette);
  // Without this Qt does not paint the palette's window colour behind a plain child widget.
  view->setAutoFillBackground(true);
}

}  // namespace

LocalVideoManagerViewController::LocalVideoManagerViewController() = default;

std::shared_ptr<LocalVideoManagerViewController> LocalVideoManagerViewController::withDelegate(
    std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate) {
  auto library = std::make_shared<LocalVideoManagerViewController>();
  library->setDelegate(std::move(delegate));
  return library;
}

LocalVideoManagerViewController::~LocalVideoManagerViewController() {
  // The observer is registered under this pointer, so it must go before the address becomes
  // invalid.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LocalVideoManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  grid_ = new ui::CollectionView(clipGridLayout(), this);
  grid_->setDataSource(this);
  grid_->setDelegate(this);
  grid_->setBackgroundColor(ui::Style::surface());
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->registerCell(LocalVideoCollectionViewCell::getString(),
                      [] { return new LocalVideoCollectionViewCell; });
  grid_->registerHeader(LocalViewHeadCollectionReusableView::getString(),
                        [] { return new LocalViewHeadCollectionReusableView; });
  grid_->setGeometry(rect());
  header_ = new ui::RefreshControl(grid_);
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { getLocalRecVideoFiles(); });
  // shared_from_this() needs an owning shared_ptr, so this cannot run on an instance made on the
  // stack or held by a bare pointer.
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::DownloadVideoFileSuccessfully,
      [weak](const platform::Notification&) {
        // The rebuild touches the grid, so it is moved to the main queue whichever thread posts
        // the notification.
        platform::MainQueue::async([weak] {
          if (auto self = weak.lock()) self->getLocalRecVideoFiles();
        });
      });
}

void LocalVideoManagerViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Set when a clip is sent off to play. Coming back skips one reload, which keeps the list as the
  // user left it.
  if (isToSubVC_) {
    isToSubVC_ = false;
    return;
  }
  header_->beginRefreshing();
  getLocalRecVideoFiles();
}

void LocalVideoManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the grid.
  if (grid_) grid_->setGeometry(rect());
}

void LocalVideoManagerViewController::getLocalRecVideoFiles() {
  // The old list goes at once and the grid is reloaded with it, so no cell refers to a clip that
  // is being looked up again.
  dataSource_.clear();
  if (grid_) grid_->reloadData();
  // Each request takes a new number. If request 2 starts while 1 is still at work, the result of 1
  // finds the counter at 2 and is discarded, whichever finishes first.
  const quint64 rebuild = ++rebuild_;
  // The zone is read afresh for every rebuild: a zone change shows at the next one.
  const QTimeZone zone = QTimeZone::systemTimeZone();
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  platform::BackgroundPool::global().async([weak, rebuild, zone] {
    // Only tested, not locked: a strong reference here could become the last one and destroy the
    // widget on a pool thread.
    if (weak.expired()) return;
    // A listing that gives no value is treated as no clips, so the rebuild still reaches install()
    // and ends the refresh.
    const auto names = events::ClipFiles::getLocalRecVideoFileNames().value_or(QStringList());
    auto groups = ClipLibrary::build(
        names, zone,
        {qOverload<const QString&>(&events::ClipFiles::getRECVideoPathWithFileName),
         &media::clipLength});
    // The lambda is mutable so that the groups can be moved on into the list; in a const closure
    // the move would turn into a copy.
    platform::MainQueue::async([weak, rebuild, groups = std::move(groups)]() mutable {
      auto self = weak.lock();
      // `rebuild_` is read here on the main queue and not in the pool's part, so it needs no lock.
      if (!self || rebuild != self->rebuild_) return;
      self->install(std::move(groups));
    });
  });
}

// Takes over a finished list. The data is in place before the reload, because the grid asks this
// object for its counts and cells.
void LocalVideoManagerViewController::install(std::vector<LocalVideoListModel> groups) {
  dataSource_ = std::move(groups);
  size_t clips = 0;
  for (const auto& day : dataSource_) clips += day.videoFiles.size();
  DLOG("media library: %zu clips in %zu days", clips, dataSource_.size());
  if (grid_) grid_->reloadData();
  if (header_ && header_->isRefreshing()) header_->endRefreshing();
  if (rebuilt_) rebuilt_();
}

// Turns an index path into a clip, or null when the path no longer fits the list, as with a tap on
// a cell from before a rebuild. The pointer is into `dataSource_` and holds only until that list
// changes.
const LocalVideoModel* LocalVideoManagerViewController::clipAt(ui::IndexPath path) const {
  if (path.section < 0 || size_t(path.section) >= dataSource_.size()) return nullptr;
  const auto& clips = dataSource_[size_t(path.section)].videoFiles;
  if (path.row < 0 || size_t(path.row) >= clips.size()) return nullptr;
  return &clips[size_t(path.row)];
}

int LocalVideoManagerViewController::numberOfItems(ui::CollectionView*, int section) {
  if (section < 0 || size_t(section) >= dataSource_.size()) return 0;
  return int(dataSource_[size_t(section)].videoFiles.size());
}

ui::CollectionViewCell* LocalVideoManagerViewController::cellForItem(ui::CollectionView* view,
                                                                     ui::IndexPath path) {
  // The cast relies on the factory registered under this name in viewDidLoad, which makes just
  // this class.
  auto* cell = static_cast<LocalVideoCollectionViewCell*>(
      view->dequeueReusableCell(LocalVideoCollectionViewCell::getString()));
  fill(cell, kLightGrey);
  cell->setIndexPath(path);
  cell->setDelegate(this);
  if (const LocalVideoModel* clip = clipAt(path); clip && !clip->filePath.isEmpty())
    cell->refreshUIWithVideoFileModel(*clip);
  return cell;
}

ui::CollectionReusableView* LocalVideoManagerViewController::viewForHeader(ui::CollectionView* view,
                                                                           int section) {
  auto* header = static_cast<LocalViewHeadCollectionReusableView*>(
      view->dequeueReusableHeader(LocalViewHeadCollectionReusableView::getString()));
  fill(header, kLightGrey);
  header->titleLabel()->setText(section >= 0 && size_t(section) < dataSource_.size()
                                    ? dataSource_[size_t(section)].groupName
                                    : QString());
  return header;
}

void LocalVideoManagerViewController::didEndDisplayingCell(ui::CollectionView*,
                                                           ui::CollectionViewCell* cell,
                                                           ui::IndexPath) {
  // The clip has left the screen, so work on its thumbnail that has not started yet is spared.
  static_cast<LocalVideoCollectionViewCell*>(cell)->cancelThumbnail();
}

void LocalVideoManagerViewController::didClickPlayButtonWithIndexPath(ui::IndexPath path) {
  const LocalVideoModel* clip = clipAt(path);
  auto delegate = delegate_.lock();
  // A negative duration is refused here as well, because a tap on the thumbnail reaches this
  // method even when the play button is hidden.
  if (!clip || !delegate || clip->duration < 0) return;
  // Set only once playing is certain to be asked for; a refused tap must not suppress the next
  // reload.
  isToSubVC_ = true;
  delegate->playRecordVideoWithVideoModel(*clip);
}

void LocalVideoManagerViewController::didClickDeleteButtonWithIndexPath(ui::IndexPath path) {
  const LocalVideoModel* clip = clipAt(path);
  // A second tap while something is already presented does not stack another question on it.
  if (!clip || presentedViewController()) return;
  // Copied because the list may be rebuilt while the question is open, which would leave `clip`
  // dangling.
  const QString fileName = clip->fileName;
  auto alert = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("LocalVideoViewLanguage2"),
      ClipTitle::deleteQuestion(*clip, [](const QString& uid) -> std::optional<QString> {
        if (auto device =
                devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid))
          return device->name;
        // Without a known device there is no name to give, and the question's wording is left to
        // ClipTitle.
        return std::nullopt;
      }));
  alert->addAction(
      {platform::Strings::get("LocalVideoViewLanguage5"), ui::AlertAction::Style::Cancel, {}});
  // The alert is held while it is presented; a strong reference in its action would have
  // controller and alert keep each other alive.
  std::weak_ptr<LocalVideoManagerViewController> weak =
      std::static_pointer_cast<LocalVideoManagerViewController>(shared_from_this());
  alert->addAction({platform::Strings::get("LocalVideoViewLanguage4"),
                    ui::AlertAction::Style::Default, [weak, fileName] {
                      if (auto self = weak.lock()) self->deleteClip(fileName);
                    }});
  presentViewController(alert, true);
}

void LocalVideoManagerViewController::deleteClip(const QString& fileName) {
  // The file goes first: if it cannot be deleted, the clip stays in the list.
  if (!events::ClipFiles::deleteRecVideoFileWithFileName(fileName)) return;
  for (auto group = dataSource_.begin(); group != dataSource_.end(); ++group) {
    auto& clips = group->videoFiles;
    // Searched by file name rather than by the tapped index path, which may point to another clip
    // after a rebuild.
    const auto clip = std::find_if(clips.begin(), clips.end(), [&](const LocalVideoModel& m) {
      return m.fileName == fileName;
    });
    if (clip == clips.end()) continue;
    clips.erase(clip);
    // A group without clips is removed too, so no header stands over an empty section. Erasing
    // invalidates `group`, so the loop has to end here and not advance it.
    if (clips.empty()) dataSource_.erase(group);
    break;
  }
  if (grid_) grid_->reloadData();
}

}  // namespace media_library

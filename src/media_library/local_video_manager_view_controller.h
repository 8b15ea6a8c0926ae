#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "local_video_collection_view_cell.h"
#include "local_video_model.h"
#include "platform/ui/collection_view.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class RefreshControl;
}

namespace media_library {

using events::LocalVideoManagerViewControllerDelegate;

// The clips kept in the clip folder, by day, newest first. Rebuilt from the folder on each
// appearance (not when coming back from the player), on a pull and when a download stores a
// clip. A rebuild reads the folder off the main thread into a list of its own, which replaces
// the shown one in one step on the main thread; only the newest rebuild started gets there.
class LocalVideoManagerViewController : public BaseViewController,
                                        public ui::CollectionViewDataSource,
                                        public ui::CollectionViewDelegate,
                                        public LocalVideoCollectionViewCellDelegate {
  Q_OBJECT

 public:
  LocalVideoManagerViewController();
  ~LocalVideoManagerViewController() override;
  // The Messages tab's library page.
  static std::shared_ptr<LocalVideoManagerViewController> withDelegate(
      std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate);

  void setDelegate(std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void getLocalRecVideoFiles();
  const std::vector<LocalVideoListModel>& dataSource() const { return dataSource_; }
  bool isToSubVC() const { return isToSubVC_; }
  ui::CollectionView* videoCollectionView() const { return grid_; }
  // Each finished rebuild, once its list is shown (tests, screenshots).
  void setRebuildObserver(std::function<void()> observer) { rebuilt_ = std::move(observer); }

  void didClickPlayButtonWithIndexPath(ui::IndexPath path) override;
  // Asks before deleting; the alert names the clip, so a rebuild meanwhile cannot turn the
  // answer onto another one.
  void didClickDeleteButtonWithIndexPath(ui::IndexPath path) override;

  int numberOfSections(ui::CollectionView*) override { return int(dataSource_.size()); }
  int numberOfItems(ui::CollectionView*, int section) override;
  ui::CollectionViewCell* cellForItem(ui::CollectionView* view, ui::IndexPath path) override;
  ui::CollectionReusableView* viewForHeader(ui::CollectionView* view, int section) override;
  void didEndDisplayingCell(ui::CollectionView*, ui::CollectionViewCell* cell,
                            ui::IndexPath) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const LocalVideoModel* clipAt(ui::IndexPath path) const;
  void install(std::vector<LocalVideoListModel> groups);
  void deleteClip(const QString& fileName);

  std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate_;
  std::vector<LocalVideoListModel> dataSource_;
  bool isToSubVC_ = false;
  quint64 rebuild_ = 0;  // the newest rebuild started
  ui::CollectionView* grid_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  std::function<void()> rebuilt_;
};

}  // namespace media_library

/*
 * Declares the screen that lists stored clips, the record it keeps for each and the delegate that
 * plays one. The screen is its own table's data source and delegate, so the rows come straight
 * from videos_. It must be owned by a shared_ptr, since its download notice holds it weakly.
 */
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace events {

// One clip kept in the clip folder.
struct LocalVideoModel {
  // The clip folder's path joined with the file name; the row reads the start time back from that
  // name.
  QString filePath;
  // A negative value keeps the clip from being played by a tap.
  double duration = 0;  // seconds
};

class LocalVideoManagerViewControllerDelegate {
 public:
  virtual ~LocalVideoManagerViewControllerDelegate() = default;
  virtual void playRecordVideoWithVideoPath(const QString& /*path*/) {}
  virtual void playRecordVideoWithVideoModel(const LocalVideoModel& /*model*/) {}
};

// The clips kept on this computer, newest first; a tap plays one. Reloads when a download
// stores a clip.
class LocalVideoManagerViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
  Q_OBJECT

 public:
  LocalVideoManagerViewController();
  ~LocalVideoManagerViewController() override;

  void setDelegate(std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Reads the folder anew and may run before the table exists.
  void reloadVideos();
  const std::vector<LocalVideoModel>& videos() const { return videos_; }
  ui::TableView* tableView() const { return table_; }

  int numberOfRows(ui::TableView*, int) override { return int(videos_.size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Weak, so a tap after the delegate has gone does nothing.
  std::weak_ptr<LocalVideoManagerViewControllerDelegate> delegate_;
  std::vector<LocalVideoModel> videos_;
  // Null until viewDidLoad.
  ui::TableView* table_ = nullptr;
};

}  // namespace events

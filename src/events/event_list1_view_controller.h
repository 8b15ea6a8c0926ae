#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "account/http_failure.h"
#include "download_file_manager.h"
#include "event_list_model.h"
#include "event_list_table_view_cell.h"
#include "platform/ui/table_view.h"
#include "qv_photo_browse_view_controller_delegate.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class RefreshControl;
class RefreshFooter;
}  // namespace ui

namespace events {

class EventListStatusView;

// Who plays a stored clip for the list.
class EventList1ViewControllerDelegate {
 public:
  virtual ~EventList1ViewControllerDelegate() = default;
  virtual void playRecordVideoWithVideoPath(const QString& /*path*/) {}
};

// The account's events, one section per local day: pull down for the first page, pull up for
// the next. A row's play button fetches the event's clip from its device, or hands the stored
// clip to the delegate; its ring shows the fetch and cancels it. While on screen it holds the
// download manager and, through it, the device link. It loads for the account signed in: the
// first time it shows after a sign-in, and says when there are no events or a load failed.
class EventList1ViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  Q_OBJECT

 public:
  using Timer = std::function<void(int ms, std::function<void()> fire)>;

  explicit EventList1ViewController(
      std::shared_ptr<DownloadFileManager> downloads = DownloadFileManager::shareManager());
  ~EventList1ViewController() override;

  void setDelegate(std::weak_ptr<EventList1ViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The 1 s of the unplayable-clip alert and the 0.25 s refill after a new event; tests fire them.
  void setTimer(Timer timer) { timer_ = std::move(timer); }

  // Starts the pull-down refresh unless it runs already or the view is not loaded.
  void reloadEventListData();
  // The pull-down's and the pull-up's actions.
  void loadNewData();
  void loadMoreData();
  bool isRefreshing() const;
  bool isLoadingMore() const;

  const EventListModel& model() const { return model_; }
  ui::TableView* eventTableView() const { return eventTableView_; }
  // What stands in place of the rows or above them; hidden while there is nothing to say.
  EventListStatusView* statusView() const { return status_; }
  EventListTableViewCell* cellAt(ui::IndexPath path) const;
  double thumbWidth() const { return thumbWidth_; }

  // Row actions.
  void clickPlayButtonWithIndexPath(std::optional<ui::IndexPath> path);
  void clickProgressViewWithIndexPath(std::optional<ui::IndexPath> path, CircleProgressView* ring);
  // Opens the snapshot browser on every listed event, at `index`.
  void clickThumpImageView(int64_t index);
  // How the snapshot browser is opened; without one a thumbnail opens nothing.
  static void setPhotoBrowserOpener(PhotoBrowserOpener opener);
  // The browser's question: the thumbnail of `path` when its row is visible, else that of the
  // first visible row 400 points up or the last one 400 points down; null with no row visible.
  QWidget* getCurrentImageViewFrameWithIndexPath(const ui::IndexPath& path, double* yPointOffet);
  // Download reports, on the main thread.
  void didRevRecDataSize(uint32_t received, uint32_t size, const QString& clipName);
  void downloadFileSuccessfully(const QString& clipName);
  void downloadFileFailure(const QString& clipName);
  void sendDataSuccess();
  // Says for a second that the clip cannot be played, and deletes the unplayable clip.
  void clearErrorFile(const DeviceEventModelPtr& event);

  // TableViewDataSource, TableViewDelegate
  int numberOfSections(ui::TableView*) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath path) override;
  int heightForHeader(ui::TableView*, int section) override;
  QWidget* viewForHeader(ui::TableView*, int section) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Reports;
  class RowActions;
  class BrowserAnswers;

  void getEventlistWithPage(const EventListModel::Request& request);
  void handleReply(const EventListModel::Request& request, const std::optional<QByteArray>& data,
                   std::optional<account::HttpFailure> failure);
  void sessionEnded(const EventListModel::Request& request);
  void endRefreshing();
  void showStatus();
  void layoutViews();
  void retry();
  void observeNewEvents();
  void refill(const DeviceEventModelPtr& event);
  void fillRow(EventListTableViewCell* cell, const DeviceEventModelPtr& event, ui::IndexPath path);
  // Every row made fills again from its event.
  void refillRows();
  std::weak_ptr<EventList1ViewController> weakSelf();

  std::shared_ptr<DownloadFileManager> downloads_;
  std::shared_ptr<Reports> reports_;
  std::shared_ptr<RowActions> rowActions_;
  std::shared_ptr<BrowserAnswers> browserAnswers_;
  std::weak_ptr<EventList1ViewControllerDelegate> delegate_;
  Timer timer_;
  EventListModel model_;
  ui::TableView* eventTableView_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  ui::RefreshFooter* footer_ = nullptr;
  EventListStatusView* status_ = nullptr;
  // Whose events the last first page asked for, and why the last load failed.
  std::optional<QString> listOwner_;
  std::optional<account::HttpFailure> failure_;
  // The cloud said the session's token is no longer valid.
  bool sessionEnded_ = false;
  bool failedNextPage_ = false;
  double thumbWidth_ = 0;
  bool isNotifyRefresh_ = false;
  bool cancelling_ = false;
};

}  // namespace events

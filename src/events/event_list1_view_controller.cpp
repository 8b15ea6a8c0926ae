/*
 * Shows the signed-in account's events in a table, one section for each day, and plays or fetches
 * the clips behind them. loadNewData and loadMoreData take a numbered request from the list model
 * and send it to the cloud; the reply returns through the main queue to handleReply or
 * sessionEnded, which update the model, the table and the status view. Row taps, browser questions
 * and download reports come in through small adapter classes. An event remembers the index path of
 * its row, and that is how a later report finds the cell again. viewDidLoad must have built the
 * views before a load can start.
 */
#include "event_list1_view_controller.h"

#include <QTimeZone>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "clip_files.h"
#include "devices/global_device_models_manager.h"
#include "event_list_status_view.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/refresh_footer.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "playable_clip.h"
#include "ui_foundation/circle_progress_view.h"

namespace events {

namespace {

std::optional<QString> registryName(const QString& uid) {
  if (auto device = devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid))
    return device->name;
  return std::nullopt;
}

// Whose events a first page would bring: nobody's while signed out. A new sign-in, even as the
// same user, is a new session whose list is asked for afresh.
std::optional<QString> sessionOwner() {
  const auto& session = account::UserLoginModel::shareManager();
  if (session.token().isEmpty()) return std::nullopt;
  // User 7 named ann with token t1 gives 7/ann/t1. A sign-in that brings token t2 gives another
  // text, and viewWillAppear then loads the list anew.
  return QString::number(session.user_id()) + '/' + session.username() + '/' + session.token();
}

}  // namespace

// The download manager's reports, handed to the screen on the main thread.
class EventList1ViewController::Reports : public DownloadFileManagerDelegate {
 public:
  explicit Reports(std::weak_ptr<EventList1ViewController> screen) : screen_(std::move(screen)) {}

  void sendDataSuccess() override {
    onMain([](EventList1ViewController& s) { s.sendDataSuccess(); });
  }
  void downloadFileSuccessfully(const QString& clipName) override {
    onMain([clipName](EventList1ViewController& s) { s.downloadFileSuccessfully(clipName); });
  }
  void downloadFileFailure(const QString& clipName) override {
    onMain([clipName](EventList1ViewController& s) { s.downloadFileFailure(clipName); });
  }
  void didRevRecDataSize(uint32_t received, uint32_t size, const QString& clipName) override {
    onMain([=](EventList1ViewController& s) { s.didRevRecDataSize(received, size, clipName); });
  }

 private:
  // The call is queued with copies, because the clip name passed by reference may be gone when it
  // runs. The screen is locked only on the main thread, so a report for a screen destroyed
  // meanwhile is dropped.
  template <class F>
  void onMain(F f) {
    platform::MainQueue::async([screen = screen_, f] {
      if (auto s = screen.lock()) f(*s);
    });
  }
  std::weak_ptr<EventList1ViewController> screen_;
};

// The rows' taps.
class EventList1ViewController::RowActions : public EventListTableViewCellDelegate {
 public:
  // The plain reference needs the screen to be alive at each tap; the screen owns this object
  // through rowActions_.
  explicit RowActions(EventList1ViewController& screen) : screen_(screen) {}
  void clickThumpImageView(const QImage&, const QRect&, int64_t index,
                           std::optional<ui::IndexPath>) override {
    screen_.clickThumpImageView(index);
  }
  void clickPlayButtonWithIndexPath(std::optional<ui::IndexPath> path) override {
    screen_.clickPlayButtonWithIndexPath(path);
  }
  void clickProgressViewWithIndexPath(std::optional<ui::IndexPath> path,
                                      CircleProgressView* ring) override {
    screen_.clickProgressViewWithIndexPath(path, ring);
  }

 private:
  EventList1ViewController& screen_;
};

// The browser holds its delegate weakly.
class EventList1ViewController::BrowserAnswers : public QvPhotoBrowseViewControllerDelegate {
 public:
  explicit BrowserAnswers(EventList1ViewController& screen) : screen_(screen) {}
  QWidget* getCurrentImageViewFrameWithIndexPath(const ui::IndexPath& path,
                                                 double* yPointOffet) override {
    return screen_.getCurrentImageViewFrameWithIndexPath(path, yPointOffet);
  }

 private:
  EventList1ViewController& screen_;
};

namespace {

PhotoBrowserOpener& photoBrowserOpener() {
  static PhotoBrowserOpener opener;
  return opener;
}

}  // namespace

void EventList1ViewController::setPhotoBrowserOpener(PhotoBrowserOpener opener) {
  photoBrowserOpener() = std::move(opener);
}

EventList1ViewController::EventList1ViewController(std::shared_ptr<DownloadFileManager> downloads)
    : downloads_(std::move(downloads)),
      rowActions_(std::make_shared<RowActions>(*this)),
      browserAnswers_(std::make_shared<BrowserAnswers>(*this)),
      timer_([](int ms, std::function<void()> fire) {
        platform::MainQueue::after(ms, std::move(fire));
      }),
      model_(registryName) {}

EventList1ViewController::~EventList1ViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The screen must already be owned by a shared_ptr, or shared_from_this throws. Reports can
// therefore be made in viewDidLoad but not in the constructor.
std::weak_ptr<EventList1ViewController> EventList1ViewController::weakSelf() {
  return std::static_pointer_cast<EventList1ViewController>(shared_from_this());
}

void EventList1ViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("HistoryViewLanguage46"));
  setHideBackButton(true);
  reports_ = std::make_shared<Reports>(weakSelf());
  thumbWidth_ = ui::Style::kScreenWidth - 160;
  eventTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  eventTableView_->setDataSource(this);
  eventTableView_->setDelegate(this);
  eventTableView_->setBackgroundColor(ui::Style::background());
  eventTableView_->setSeparatorsShown(false);
  const double thumb = thumbWidth_;
  eventTableView_->registerCell(EventListTableViewCell::getString(),
                                [thumb] { return new EventListTableViewCell(thumb); });
  header_ = new ui::RefreshControl(eventTableView_);
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { loadNewData(); });
  footer_ = new ui::RefreshFooter(eventTableView_);
  connect(footer_, &ui::RefreshFooter::valueChanged, this, [this] { loadMoreData(); });
  status_ = new EventListStatusView(this);
  status_->hide();
  connect(status_, &EventListStatusView::retryClicked, this, [this] { retry(); });
  layoutViews();
  // Signed out there is nobody's list to ask for: the first showing after a sign-in asks.
  if (sessionOwner()) {
    // The spinner starts first because loadNewData calls showStatus, which would announce an empty
    // list if there were no rows and nothing was refreshing.
    header_->beginRefreshing();
    loadNewData();
  }
  observeNewEvents();
  // After a start signed in the first page often comes before the device list filled the
  // registry: the rows are judged again once it changes, shown or not.
  connect(&devices::GlobalDeviceModelsManager::shareManager(),
          &devices::GlobalDeviceModelsManager::devicesChanged, this, [this] { refillRows(); });
}

void EventList1ViewController::observeNewEvents() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::ReceiveNewEventNeedRefresh,
      [weak = weakSelf()](const platform::Notification&) {
        platform::MainQueue::async([weak] {
          auto self = weak.lock();
          if (!self || !self->header_) return;
          // Set even when a refresh is already running: no second request goes out, and the reply
          // to the running one does the refill.
          self->isNotifyRefresh_ = true;
          if (!self->header_->isRefreshing()) {
            self->header_->beginRefreshing();
            self->loadNewData();
          }
        });
      });
}

void EventList1ViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  layoutViews();
}

void EventList1ViewController::layoutViews() {
  if (!eventTableView_) return;
  QRect table = rect();
  if (!status_->isHidden()) {
    const int h = status_->heightForWidth(width());
    if (status_->isBanner()) {
      status_->setGeometry(0, 0, width(), h);
      // setTop keeps the bottom edge, so the table shrinks instead of moving: in a view 600 high,
      // a banner of 40 leaves it 560.
      table.setTop(h);
    } else {
      status_->setGeometry(0, (height() - h) / 2, width(), h);
    }
    status_->raise();
  }
  eventTableView_->setGeometry(table);
}

void EventList1ViewController::showStatus() {
  if (!status_) return;
  // The end of the session goes before a failure, and a failure before the empty list. The list is
  // called empty only when it was asked for on behalf of an account and no pull-down is running.
  if (sessionEnded_) {
    status_->showFailure(platform::Strings::get("LoginViewLanguage9"), false);
    status_->show();
  } else if (failure_) {
    status_->showFailure(account::httpFailureText(*failure_), !model_.isEmpty());
    status_->show();
  } else if (model_.isEmpty() && listOwner_ && !isRefreshing()) {
    status_->showEmpty();
    status_->show();
  } else {
    status_->hide();
  }
  layoutViews();
}

void EventList1ViewController::retry() {
  // Repeats the load that failed: a later page is asked for again with the rows kept, anything
  // else starts over from the first page.
  if (failedNextPage_) {
    loadMoreData();
  } else if (!isRefreshing()) {
    header_->beginRefreshing();
    loadNewData();
  }
}

void EventList1ViewController::viewWillAppear(bool) {
  downloads_->setDelegate(reports_);
  downloads_->setConnectMananger();
  // Shown for another account than its rows are, or for the first time after a sign-in: the
  // rows of before go at once.
  const auto owner = sessionOwner();
  // A load started in viewDidLoad has already recorded the owner, so the first showing finds the
  // two equal and sends no second request.
  if (!owner || owner == listOwner_) {
    // A device renamed meanwhile shows under its new name.
    refillRows();
    return;
  }
  if (listOwner_) {
    model_.clear();
    eventTableView_->reloadData();
  }
  if (!isRefreshing()) header_->beginRefreshing();
  loadNewData();
}

void EventList1ViewController::viewDidAppear(bool) {
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(false);
}

void EventList1ViewController::viewWillDisappear(bool) {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The hand-back ends the running download; its row shows play again.
  if (auto name = downloads_->currentClipName()) {
    if (auto event = model_.eventWithClipName(*name)) {
      event->isDownload = false;
      refill(event);
    }
  }
  downloads_->resetConnectManager();
  downloads_->setDelegate({});
  // Only the spinner stops. The request is not cancelled, and its reply is still merged while the
  // screen exists.
  if (header_) header_->endRefreshing();
}

void EventList1ViewController::reloadEventListData() {
  // The view is checked first because header_ is null until viewDidLoad.
  if (!isViewLoaded() || header_->isRefreshing()) return;
  header_->beginRefreshing();
  loadNewData();
}

bool EventList1ViewController::isRefreshing() const { return header_ && header_->isRefreshing(); }

bool EventList1ViewController::isLoadingMore() const { return footer_ && footer_->isRefreshing(); }

void EventList1ViewController::loadNewData() {
  // Taken when the request goes out, so that viewWillAppear compares the current session with the
  // one the rows were asked for.
  listOwner_ = sessionOwner();
  failure_.reset();
  sessionEnded_ = false;
  showStatus();
  getEventlistWithPage(model_.firstPage());
}

void EventList1ViewController::loadMoreData() {
  auto request = model_.nextPage();
  // The model gives no request while another is out, be it a first page or a later one. The footer
  // must then be stopped here, as no reply will come for this pull.
  if (!request) {
    footer_->endRefreshing();
    return;
  }
  footer_->beginRefreshing();
  if (failedNextPage_) {
    failure_.reset();
    showStatus();
  }
  getEventlistWithPage(*request);
}

void EventList1ViewController::getEventlistWithPage(const EventListModel::Request& request) {
  const QString url = account::MyHttpManneger::urlWithQuery(
      account::CloudAPIBaseURL() + "/user/deviceses/event_record",
      {{"page", QString::number(request.page)},
       {"page_number", QString::number(EventListModel::kPageSize)}});
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, account::UserLoginModel::shareManager().token(),
      [weak = weakSelf(), request](const std::optional<QByteArray>& data,
                                   const std::optional<account::HttpUrlResponse>& response,
                                   const std::optional<account::HttpError>& error) {
        // An HTTP error brings its own failure, and a response that is not a cloud list counts as
        // a bad reply. With neither, the body goes on to the model, which may still refuse it.
        std::optional<account::HttpFailure> failure;
        if (error)
          failure = error->failure;
        else if (!account::CloudListReply::is(response))
          failure = account::HttpFailure::BadReply;
        const auto message = !error && account::CloudStatusReply::is(response)
                                 ? account::CloudStatusReply::message(data)
                                 : std::nullopt;
        if (message) DLOG("event list: %s", qPrintable(*message));
        // An empty optional is unequal to any text, so a reply without a message does not end the
        // session.
        const bool sessionEnded = message == QLatin1String("invalid token");
        platform::MainQueue::async([weak, request, data, failure, sessionEnded] {
          auto self = weak.lock();
          if (!self) return;
          if (sessionEnded)
            self->sessionEnded(request);
          else
            self->handleReply(request, data, failure);
        });
      });
}

void EventList1ViewController::handleReply(const EventListModel::Request& request,
                                           const std::optional<QByteArray>& data,
                                           std::optional<account::HttpFailure> failure) {
  // The page number alone does not tell, since pulling up on an empty list also asks for page 0.
  // The footer's spinner does, so it is read before endRefreshing stops it.
  const bool isPullDown = request.page == 0 && !footer_->isRefreshing();
  // Only the reply to the latest pull-down, or to a page after it, has a say.
  const bool current = model_.isCurrent(request);
  if (failure || !data) {
    model_.requestFailed(request);
    endRefreshing();
    if (current) {
      failure_ = failure.value_or(account::HttpFailure::BadReply);
      failedNextPage_ = !isPullDown;
    }
    showStatus();
    return;
  }
  const bool merged = model_.mergeReply(request, *data, QTimeZone::systemTimeZone());
  // A later page overtaken by a new pull-down is not merged: only the footer stops, and the header
  // keeps turning for the newer request. The spinners must stop before showStatus, which does not
  // report an empty list during a refresh.
  if (merged || isPullDown)
    endRefreshing();
  else
    footer_->endRefreshing();
  if (current) {
    failure_ = merged ? std::nullopt : std::optional(account::HttpFailure::BadReply);
    failedNextPage_ = !merged && !isPullDown;
  }
  eventTableView_->reloadData();
  showStatus();
  // A failed load returns earlier and leaves the flag set for the next reply with data. After 250
  // ms the newest event's row is filled once more, provided the table has made it.
  if (isNotifyRefresh_) {
    isNotifyRefresh_ = false;
    timer_(250, [weak = weakSelf()] {
      auto self = weak.lock();
      if (!self) return;
      if (auto first = self->model_.eventAt(0, 0)) self->refill(first);
    });
  }
}

void EventList1ViewController::sessionEnded(const EventListModel::Request& request) {
  // Read before clear, which makes every request sent so far stale. An outdated reply, perhaps
  // from an earlier sign-in, may stop the spinners but must not wipe the present rows.
  const bool current = model_.isCurrent(request);
  model_.requestFailed(request);
  endRefreshing();
  if (!current) return;
  // The session's rows go with it; the next sign-in's list is asked for when it is shown.
  listOwner_.reset();
  model_.clear();
  eventTableView_->reloadData();
  failure_.reset();
  failedNextPage_ = false;
  sessionEnded_ = true;
  showStatus();
}

void EventList1ViewController::endRefreshing() {
  header_->endRefreshing();
  footer_->endRefreshing();
}

int EventList1ViewController::numberOfSections(ui::TableView*) {
  return int(model_.dataSource().size());
}

int EventList1ViewController::numberOfRows(ui::TableView*, int section) {
  const auto& days = model_.dataSource();
  if (section < 0 || section >= int(days.size())) return 0;
  return int(days[size_t(section)].eventLists.size());
}

ui::TableViewCell* EventList1ViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<EventListTableViewCell*>(
      table->dequeueReusableCell(EventListTableViewCell::getString()));
  cell->setDelegate(rowActions_);
  if (auto event = model_.eventAt(path.section, path.row)) {
    // refill and the download reports reach a row only through this path, so it is renewed each
    // time the row is made.
    event->indexPath = path;
    fillRow(cell, event, path);
    // Counts the rows of the sections above: with 3 rows in section 0, row 1 of section 1 gets
    // index 4. This is the event's position in allEvents, which clickThumpImageView relies on.
    int index = path.row;
    for (int s = 0; s < path.section; ++s) index += table->numberOfRows(s);
    cell->index = index;
    cell->indexPath = path;
  }
  return cell;
}

int EventList1ViewController::heightForRow(ui::TableView*, ui::IndexPath path) {
  if (!model_.eventAt(path.section, path.row)) return 200;
  // The thumbnail's height follows from its width: 240 wide gives 192, and with the fixed 60 the
  // row is 252 high.
  return int(thumbWidth_ / 1.25 + 50 + 10);
}

int EventList1ViewController::heightForHeader(ui::TableView*, int) { return 30; }

QWidget* EventList1ViewController::viewForHeader(ui::TableView*, int section) {
  auto* header = new QWidget;
  auto* band = new QWidget(header);
  band->setAttribute(Qt::WA_StyledBackground);
  band->setStyleSheet("background-color: rgba(170, 170, 170, 179);");
  auto* label = new ui::Label(header);
  label->setTextColor(Qt::white);
  label->setAlignment(Qt::AlignLeft);
  const auto& days = model_.dataSource();
  if (section >= 0 && section < int(days.size())) label->setText(days[size_t(section)].time_Day);
  header->resize(width(), 30);
  band->setGeometry(0, 0, width(), 30);
  label->setGeometry(10, 0, width() - 10, 30);
  return header;
}

EventListTableViewCell* EventList1ViewController::cellAt(ui::IndexPath path) const {
  return static_cast<EventListTableViewCell*>(eventTableView_->cellForRow(path));
}

void EventList1ViewController::fillRow(EventListTableViewCell* cell,
                                       const DeviceEventModelPtr& event, ui::IndexPath path) {
  cell->refreshUIWithModel(event);
  // What the newest event says of its device, for the demo walk to check.
  if (path == ui::IndexPath{0, 0})
    DLOG("event list: first row of %s", qPrintable(cell->deviceLabel()->text()));
}

void EventList1ViewController::refillRows() {
  const auto& days = model_.dataSource();
  for (size_t s = 0; s < days.size(); ++s) {
    for (size_t r = 0; r < days[s].eventLists.size(); ++r) {
      const ui::IndexPath path{int(s), int(r)};
      // The path is built from the place in the model, because an event's own path is unset until
      // cellForRow has made its row. Rows without a cell are passed over and get filled when they
      // are made.
      if (auto* cell = cellAt(path)) fillRow(cell, days[s].eventLists[r], path);
    }
  }
}

void EventList1ViewController::refill(const DeviceEventModelPtr& event) {
  if (!event->indexPath) return;
  if (auto* cell = cellAt(*event->indexPath)) cell->refreshUIWithModel(event);
}

void EventList1ViewController::clickPlayButtonWithIndexPath(std::optional<ui::IndexPath> path) {
  if (!path) return;
  auto event = model_.eventAt(path->section, path->row);
  if (!event) return;
  const auto name = event->clipName();
  if (!name) return;
  if (auto stored = ClipFiles::getLocalVideoPathWithFileName(*name)) {
    auto delegate = delegate_.lock();
    // Without a delegate nothing happens at all, so an unplayable clip is not deleted either.
    if (!delegate) return;
    if (isPlayableClip(*stored))
      delegate->playRecordVideoWithVideoPath(*stored);
    else
      clearErrorFile(event);
    return;
  }
  // Fetches run one at a time: the running one must be cancelled first, and any answer but 0
  // leaves both rows as they are.
  if (downloads_->cancleDownload() != 0) return;
  if (auto running = downloads_->currentClipName()) {
    if (auto previous = model_.eventWithClipName(*running)) {
      previous->isDownload = false;
      refill(previous);
    }
  }
  // didRevRecDataSize ignores events without this flag, so late reports of an earlier clip no
  // longer move its ring. It is done before getVideoWithModel so that nothing set on the event
  // there is wiped.
  for (const auto& other : model_.allEvents()) other->isDownload = false;
  if (!downloads_->getVideoWithModel(event)) {
    refill(event);  // no device to ask: play stays
    return;
  }
  if (auto* cell = cellAt(*path)) cell->updateProgressViewWithProgress(0, false);
}

void EventList1ViewController::clickProgressViewWithIndexPath(std::optional<ui::IndexPath> path,
                                                              CircleProgressView* ring) {
  // A second tap that arrives while cancleDownload is still at work is ignored.
  if (cancelling_ || !path) return;
  auto event = model_.eventAt(path->section, path->row);
  if (!event) return;
  cancelling_ = true;
  if (ring) ring->setEnabled(false);
  if (downloads_->cancleDownload() == 0) {
    event->isDownload = false;
    refill(event);
  }
  if (ring) ring->setEnabled(true);
  cancelling_ = false;
}

void EventList1ViewController::clickThumpImageView(int64_t index) {
  const auto events = model_.allEvents();
  if (index < 0 || size_t(index) >= events.size() || !photoBrowserOpener()) return;
  const auto& path = events[size_t(index)]->indexPath;
  // The row may have no cell at the moment; the browser then opens without a thumbnail to start
  // from.
  auto* row = path ? cellAt(*path) : nullptr;
  photoBrowserOpener()(
      events, index, row ? row->thumpImageView() : nullptr,
      std::static_pointer_cast<QvPhotoBrowseViewControllerDelegate>(browserAnswers_));
}

QWidget* EventList1ViewController::getCurrentImageViewFrameWithIndexPath(const ui::IndexPath& path,
                                                                         double* yPointOffet) {
  if (!eventTableView_) return nullptr;
  auto visible = eventTableView_->indexPathsForVisibleRows();
  if (visible.isEmpty()) return nullptr;
  // first and last are the ends of the visible range only after sorting. With rows 2 to 5 of a
  // section visible, row 0 is answered with row 2 and -400, row 9 with row 5 and 400, and row 3
  // with itself and 0.
  std::sort(visible.begin(), visible.end());
  ui::IndexPath shown = path;
  double offset = 0;
  if (path < visible.first()) {
    shown = visible.first();
    offset = -400.0;
  } else if (visible.last() < path) {
    shown = visible.last();
    offset = 400.0;
  } else if (!visible.contains(path)) {
    return nullptr;
  }
  auto* row = cellAt(shown);
  if (!row) return nullptr;
  if (yPointOffet) *yPointOffet = offset;
  return row->thumpImageView();
}

void EventList1ViewController::didRevRecDataSize(uint32_t received, uint32_t size,
                                                 const QString& clipName) {
  auto event = model_.eventWithClipName(clipName);
  // A report still queued when the fetch was cancelled finds isDownload cleared and is dropped, so
  // it cannot bring the ring back.
  if (!event || !event->indexPath || !event->isDownload) return;
  // A size of 0 shows as no progress instead of being divided by; 250 of 1000 bytes shows as 0.25.
  if (auto* cell = cellAt(*event->indexPath))
    cell->updateProgressViewWithProgress(size ? double(received) / double(size) : 0.0, false);
}

void EventList1ViewController::downloadFileSuccessfully(const QString& clipName) {
  auto event = model_.eventWithClipName(clipName);
  // A reload may have taken the event off the list during the fetch. There is no row to update
  // then, but the notification is still posted.
  if (event) {
    event->isDownload = false;
    const auto stored = ClipFiles::getLocalVideoPathWithFileName(clipName);
    // A clip that arrived but cannot be played is deleted, and its arrival is not announced.
    if (stored && !isPlayableClip(*stored)) {
      clearErrorFile(event);
      return;
    }
    if (event->indexPath) {
      if (auto* cell = cellAt(*event->indexPath)) cell->updateProgressViewWithProgress(1.0, true);
    }
  }
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::DownloadVideoFileSuccessfully);
}

void EventList1ViewController::downloadFileFailure(const QString& clipName) {
  // The row shows play again; a partial file stays for the next try.
  if (auto event = model_.eventWithClipName(clipName)) {
    event->isDownload = false;
    refill(event);
  }
}

void EventList1ViewController::sendDataSuccess() {
  // While something else is presented the message is dropped, not kept for later.
  if (presentedViewController()) return;
  auto alert = ui::AlertController::alertControllerWithTitle(
      QString(), platform::Strings::get("EventListDataSent"));
  alert->addAction(
      {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, {}});
  presentViewController(alert, true);
}

void EventList1ViewController::clearErrorFile(const DeviceEventModelPtr& event) {
  auto alert = ui::AlertController::alertControllerWithTitle(
      QString(), platform::Strings::get("EventListFileError"));
  // When this screen already presents something, the alert goes on top of that.
  ViewController* presenter = presentedViewController() ? presentedViewController() : this;
  presenter->presentViewController(alert, true);
  // Deleted at once, so the next tap on play finds no stored clip and fetches it again.
  if (auto name = event->clipName()) ClipFiles::deleteRecVideoFileWithFileName(*name);
  if (event->indexPath) {
    if (auto* cell = cellAt(*event->indexPath)) cell->updateProgressViewWithProgress(0, true);
  }
  // The weak reference lets the timer fire without effect when the alert is already gone.
  timer_(1000, [weak = std::weak_ptr<ui::ViewController>(alert)] {
    if (auto shown = weak.lock()) shown->dismissViewController(true);
  });
}

}  // namespace events

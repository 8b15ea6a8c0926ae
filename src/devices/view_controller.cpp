/*
 * Shows the signed-in user's devices as a table and leads from there to the live view, the
 * settings, onboarding and the alarm page. viewDidLoad() builds the widgets, subscribes to
 * notifications and starts the first refresh; refresh_ then hands over lists that replace
 * dataSource_ before the table reloads. Table sections and the indexes in the click handlers are
 * positions in dataSource_, so a change to it needs a reload to keep them in step. Replies that
 * may come late hold the screen weakly. Live views go through the one screen of entries_.live,
 * with devModel_ naming the device for the next push.
 */
#include "view_controller.h"

#include <QJsonObject>
#include <algorithm>

#include "account/my_http_manneger.h"
#include "device_list_view_model.h"
#include "global_device_models_manager.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace devices {
namespace {

// The launch push of a live view a friend handed over.
constexpr int kPushEventTypeTransferLive = 100;

// Null when there is no key window. Callers either test the result or pass it to dynamic_cast,
// which turns null into null.
ui::ViewController* windowRoot() {
  auto* window = ui::Window::keyWindow();
  return window ? window->rootViewController() : nullptr;
}

// Null when the tab bar has too few tabs or the tab's screen is not a navigation controller. A
// negative index is not checked; callers pass 0, 1 or 2.
ui::NavigationController* tabStack(ui::TabBarController* tabs, int index) {
  const auto& screens = tabs->viewControllers();
  if (index >= static_cast<int>(screens.size())) return nullptr;
  return dynamic_cast<ui::NavigationController*>(screens[index].get());
}

bool isOnAStack(const ui::ViewController* screen) {
  // A screen still sliding out of a stack is no longer on it.
  auto* navigation = screen->navigationController();
  if (!navigation) return false;
  const auto& stack = navigation->viewControllers();
  return std::any_of(stack.begin(), stack.end(), [&](const auto& s) { return s.get() == screen; });
}

}  // namespace

// Only stores the entries. The rest of the setup waits for viewDidLoad(), because
// shared_from_this() works only once a shared_ptr owns the object, which is not yet so in a
// constructor.
ViewController::ViewController(DeviceListEntries entries) : entries_(std::move(entries)) {}

ViewController::~ViewController() {
  // The observers are registered under this pointer, so the registration must not outlive the
  // object.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ViewController::viewDidLoad() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("devices--ViewController { background-color: rgb(236, 236, 236); }");
  setTitle(platform::Strings::get("DeviceViewLanguage1"));

  addButton_ = new ui::Button;
  const ui::Image add = ui::Image::named("add_btn_w");
  addButton_->setImage(add);
  addButton_->setBackgroundColor(Qt::transparent);
  const QSizeF size = add.size();
  // Scales the button to a height of 44 and keeps the image's proportions: 66 x 88 gives 66 * 44 /
  // 88 = 33 wide. An image without a height would divide by zero, so it gets a 44 x 44 button.
  addButton_->resize(size.height() > 0 ? qRound(size.width() * 44 / size.height()) : 44, 44);
  connect(addButton_, &QAbstractButton::clicked, this, [this] { clickAddDevButton(); });
  navigationItem()->setRightBarButtonItem(addButton_);

  desLabel_ = new ui::Label(platform::Strings::get("DeviceViewLanguage42"), this);
  desLabel_->setTextColor(Qt::gray);
  desLabel_->setAlignment(Qt::AlignHCenter);
  desLabel_->setNumberOfLines(0);
  desLabel_->hide();

  deviceTableView_ = new ui::TableView(ui::TableView::TableStyle::Grouped, this);
  deviceTableView_->setSeparatorsShown(false);
  deviceTableView_->setBackgroundColor(Qt::transparent);
  deviceTableView_->registerCell(DeviceTableViewCell::getString(),
                                 [] { return new DeviceTableViewCell; });
  deviceTableView_->setDataSource(this);
  deviceTableView_->setDelegate(this);
  // The table paints its own background, so the text lies over it and lets touches through.
  desLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  desLabel_->raise();
  statusView_ = new DeviceListStatusView(this);
  statusView_->hide();
  connect(statusView_, &DeviceListStatusView::retryClicked, this, [this] { beginRefreshing(); });

  // The screen owns refresh_, so a strong pointer in the callbacks given to it could keep the two
  // alive through each other.
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  refresh_ = DeviceListRefresh::create([weak](const std::vector<DeviceModelPtr>& list) {
    auto self = weak.lock();
    if (!self) return;
    self->dataSource_ = list;
    // Ended before the reload, because numberOfSections() keeps the empty-list text hidden while
    // the header is refreshing. In the other order an account without devices would show a blank
    // table.
    self->header_->endRefreshing();
    self->showRefreshState();
    self->deviceTableView_->reloadData();
  });
  refresh_->setOwnListArrived([weak] {
    if (auto self = weak.lock()) self->dealLaunchOptions();
  });
  // A new screen is a new sign-in: nothing of an earlier user may be served by uid.
  refresh_->reset();
  header_ = new ui::RefreshControl(deviceTableView_);
  header_->setTitle(platform::Strings::get("DeviceViewRefreshing"));
  connect(header_, &ui::RefreshControl::valueChanged, this, [this] { getDeviceList(); });
  // Needs the table, the label and the status view to exist already. beginRefreshing() in turn
  // does nothing without header_, so both calls come after the widgets are made.
  layoutViews();
  beginRefreshing();

  auto& center = platform::NotificationCenter::defaultCenter();
  // Wraps a member function as an observer that runs on the main queue. The weak pointer is locked
  // only when the queued work runs, so a screen destroyed in between is skipped.
  auto onMain = [weak](void (ViewController::*handler)()) {
    return [weak, handler](const platform::Notification&) {
      platform::MainQueue::async([weak, handler] {
        if (auto self = weak.lock()) ((*self).*handler)();
      });
    };
  };
  center.addObserver(this, platform::notifications::userReLoginSuccess,
                     onMain(&ViewController::userReLoginSuccess));
  center.addObserver(this, platform::notifications::configAndAddDeviceSuccess,
                     onMain(&ViewController::beginRefreshing));
  center.addObserver(
      this, platform::notifications::netWorkConfigurationSuccess,
      [weak](const platform::Notification& n) {
        // The uid is taken out of the notification before the hop, so the queued work does not
        // depend on the notification still existing.
        platform::MainQueue::async(
            [weak, uid = n.userInfo.value(platform::notifications::netWorkConfigurationSuccessKey)
                             .toString()] {
              if (auto self = weak.lock()) self->netWorkConfigurationSuccess(uid);
            });
      });
  // Captures the push handler instead of the screen, so a payload already queued is still handled
  // if the screen goes away first.
  center.addObserver(this, platform::notifications::didReceiveRemoteNotification,
                     [pushEvents = entries_.pushEvents](const platform::Notification& n) {
                       platform::MainQueue::async([pushEvents, payload = n.userInfo] {
                         pushEvents->handlePushEvents(payload);
                       });
                     });
  center.addObserver(this, platform::notifications::GotoAlarmLogViewControllerNotification,
                     onMain(&ViewController::gotoAlarmLogViewController));
  // Local notifications of other types are ignored; only "localCallPush" leads to the alarm page.
  center.addObserver(this, platform::notifications::didReceiveLocalNotification,
                     [toAlarms = onMain(&ViewController::gotoAlarmLogViewController)](
                         const platform::Notification& n) {
                       if (n.userInfo.value("type").toString() == "localCallPush") toAlarms(n);
                     });
  entries_.calls->addIncomingHandleNotification(*this);
  entries_.push->bindPush();
}

void ViewController::viewWillAppear(bool) {
  // Makes row taps work again. clickThumbImageViewWithIndex() sets the flag, which keeps a quick
  // second tap from starting another push.
  isPushToLiving_ = false;
  // The sign-in's dark status bar does not stay over the list.
  if (ui::Window* window = hostWindow();
      window && window->statusBarStyle() != ui::Window::StatusBarStyle::Light) {
    window->setStatusBarStyle(ui::Window::StatusBarStyle::Light);
  }
  if (entries_.live->takeClickPushNoti()) {
    // Not inside the stack's own change that is showing the list.
    platform::MainQueue::async([weak = std::weak_ptr<ViewController>(
                                    std::static_pointer_cast<ViewController>(shared_from_this()))] {
      if (auto self = weak.lock()) self->gotoAlarmLogViewController();
    });
    // The queued call is about to move on to the Messages tab, so the rows and bars of this screen
    // are not prepared.
    return;
  }
  // Hidden only for the moment: the reload asks numberOfSections(), which decides afresh whether
  // the text belongs on screen.
  desLabel_->hide();
  deviceTableView_->reloadData();
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(false);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  navigationItem()->setHidesBackButton(true);
}

void ViewController::viewWillDisappear(bool) {
  // The screens pushed over the list (the live view, settings) fill the window; the tab's own
  // screens show the tab bar again as they appear.
  if (auto* tabs = tabBarController()) tabs->setTabBarHidden(true);
  // A refresh still running goes on; its rows are swapped in when it ends.
  header_->endRefreshing();
}

void ViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad() has made the widgets, which layoutViews() uses
  // without null checks.
  if (isViewLoaded()) layoutViews();
}

void ViewController::showRefreshState() {
  const auto failure = refresh_->failure();
  // Visibility and text are settled before layoutViews(), which gives a hidden status view no
  // height and otherwise measures it for the current width. Without rows an invalid time is
  // passed, as there is no earlier list to date.
  statusView_->setVisible(failure.has_value());
  if (failure)
    statusView_->showFailure(*failure, dataSource_.empty() ? QDateTime() : refresh_->listTime());
  layoutViews();
}

void ViewController::layoutViews() {
  // isHidden() reflects only the view's own flag. isVisible() would also be false while a parent
  // is not yet shown, and the status view would then be laid out with no height.
  const int top = statusView_->isHidden() ? 0 : statusView_->heightForWidth(width());
  statusView_->setGeometry(0, 0, width(), top);
  deviceTableView_->setGeometry(rect().adjusted(0, top, 0, 0));
  // The text takes 80% of the width and is centred in the whole screen, not just the table: at a
  // width of 400 it is 320 wide and starts at x = 40.
  const int w = qRound(width() * 0.8);
  desLabel_->resize(w, 0);
  desLabel_->resize(w, desLabel_->heightForWidth(w));
  desLabel_->move((width() - w) / 2, (height() - desLabel_->height()) / 2);
}

void ViewController::beginRefreshing() {
  // This method is public and may be called before viewDidLoad() has created the header.
  if (!header_) return;
  header_->beginRefreshing();
  getDeviceList();
}

void ViewController::getDeviceList() { refresh_->getDeviceList(); }

// Drops everything of the previous session before asking again: without the clear and the reload,
// the old rows would stay on screen until the new list came. A refresh that is still showing is
// ended first so that the header starts anew, and push is bound again as after the first load.
void ViewController::userReLoginSuccess() {
  refresh_->reset();
  dataSource_.clear();
  showRefreshState();
  deviceTableView_->reloadData();
  header_->endRefreshing();
  beginRefreshing();
  entries_.push->bindPush();
}

void ViewController::netWorkConfigurationSuccess(const QString& uid) {
  // Only a uid of exactly 20 characters is added. A notification without the key yields an empty
  // string and stops here too.
  if (uid.size() != 20) {
    DLOG("network configuration error!");
    return;
  }
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  account::MyHttpManneger::shareManneger().addDeviceWithUID(
      uid, uid,
      [weak, uid](const std::optional<QJsonValue>& reply,
                  const std::optional<account::HttpError>& error) {
        // A request that failed has no "status"; it must not read as the 0 of success.
        const int status = error || !reply ? -1 : reply->toObject().value("status").toInt(0);
        platform::MainQueue::async([weak, status, uid] {
          if (auto self = weak.lock()) self->dealAddDeviceResultWithStatus(status, uid);
        });
      });
}

// Any status other than 0 ends here, with neither the notification nor a refresh. On success the
// list is fetched directly, without starting the pull-to-refresh header.
void ViewController::dealAddDeviceResultWithStatus(int status, const QString& uid) {
  if (status != 0) {
    DLOG("add device fail %s", qPrintable(uid));
    return;
  }
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::registerDeviceSuccess);
  getDeviceList();
}

// Takes the device out of both the rows and the global manager, so that a later lookup by uid does
// not bring it back. The reload gives the rows below their new indexes without waiting for a
// refresh.
void ViewController::deleteDeviceSuccessWithUid(const QString& uid) {
  dealDataSourceWithUid(uid);
  GlobalDeviceModelsManager::shareManager().deleteDeviceModelWithUid(uid);
  deviceTableView_->reloadData();
}

void ViewController::dealDataSourceWithUid(const QString& uid) {
  auto it = std::find_if(dataSource_.begin(), dataSource_.end(),
                         [&](const DeviceModelPtr& m) { return m->uuid == uid; });
  // An unknown uid leaves the rows untouched; erasing end() would be undefined behaviour.
  if (it != dataSource_.end()) dataSource_.erase(it);
}

void ViewController::clickAddDevButton() {
  entries_.onboarding->pushSelectDevice(navigationController());
}

// Besides counting, this decides on each reload whether the empty-list text shows. header_ and
// refresh_ are tested for null because the table gets its data source in viewDidLoad() before
// either of them exists.
int ViewController::numberOfSections(ui::TableView*) {
  // Not while the list is still coming, nor when it could not come: an account is empty only
  // once the cloud says so.
  desLabel_->setVisible(dataSource_.empty() && !(header_ && header_->isRefreshing()) &&
                        !(refresh_ && refresh_->failure()));
  return static_cast<int>(dataSource_.size());
}

// Each device is a section of its own with a single row, so the section number alone identifies
// the device.
int ViewController::numberOfRows(ui::TableView*, int) { return 1; }

ui::TableViewCell* ViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<DeviceTableViewCell*>(
      table->dequeueReusableCell(DeviceTableViewCell::getString()));
  cell->setDelegate(std::static_pointer_cast<ViewController>(shared_from_this()));
  const auto model =
      path.section < static_cast<int>(dataSource_.size()) ? dataSource_[path.section] : nullptr;
  // The model is null when the section lies beyond the current list. The section is passed along
  // as the index by which the delegate methods find the device.
  cell->refreshUIWithModel(model, path.section);
  // What the user sees is asked for before the thousands of rows further down.
  if (model) refresh_->deviceRequests().prefer(model);
  return cell;
}

// Gives the row a 4:3 shape: a table 400 wide has rows 300 high.
int ViewController::heightForRow(ui::TableView* table, ui::IndexPath) {
  return table->width() * 3 / 4;
}

int ViewController::heightForHeader(ui::TableView*, int) { return 5; }

// The headers already put a gap of 5 above each device, so only the last one needs a gap below.
// With three devices, section 2 gets 5 and sections 0 and 1 get 0; an empty list has no last
// section.
int ViewController::heightForFooter(ui::TableView*, int section) {
  return section == static_cast<int>(dataSource_.size()) - 1 ? 5 : 0;
}

void ViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  // Taps outside the bar's controls land on the picture.
  if (auto* cell = static_cast<DeviceTableViewCell*>(table->cellForRow(path)))
    cell->tapThumbImageView();
}

void ViewController::clickThumbImageViewWithIndex(int index) {
  if (isPushToLiving_ || index < 0 || index >= static_cast<int>(dataSource_.size())) return;
  isPushToLiving_ = true;
  const auto model = dataSource_[index];
  // The model is shared with the list and may still carry the marks of an earlier call. They are
  // cleared because a tapped row opens an ordinary live view.
  model->isCall = 0;
  model->callKitUUID = QUuid();
  devModel_ = model;
  pushToLiveVC();
}

void ViewController::pushToLiveVC() {
  uncoverDevicesTab();
  const auto live = entries_.live->liveVC();
  auto* navigation = navigationController();
  // A running live view keeps its device; an answered call switches it itself.
  if (!live || !navigation || isOnAStack(live.get())) return;
  // The device is set before the push, so the live screen already has it when it comes up. On the
  // early return above, a live screen already on a stack keeps the device it has.
  entries_.live->setDevModel(devModel_);
  navigation->pushViewController(live, true);
}

void ViewController::showLiveView(const DeviceModelPtr& model) {
  // Set before anything else, because pushToLiveVC() takes its device from devModel_.
  devModel_ = model;
  const auto live = entries_.live->liveVC();
  if (!live || !isOnAStack(live.get())) {
    pushToLiveVC();
    return;
  }
  // Turned first: a covered screen then loads the new device as it comes back.
  entries_.live->switchDevModel(model);
  uncoverDevicesTab();
  // Removes whatever lies above the live screen on its stack. The isOnAStack() test above has
  // established that it has a navigation controller.
  live->navigationController()->popToViewController(live.get(), true);
}

void ViewController::uncoverDevicesTab() {
  ui::ViewController* root = windowRoot();
  if (root && root->presentedViewController()) root->dismissViewController(true);
  // The root can be something other than a tab bar, for which the cast gives null and no tab is
  // selected.
  auto* tabs = dynamic_cast<ui::TabBarController*>(root);
  if (tabs && tabs->selectedIndex() != 0) tabs->setSelectedIndex(0);
}

void ViewController::gotoAlarmLogViewController() {
  // The live screen is left first, before the stacks are looked at and rearranged below.
  if (entries_.live->isLiveVC(ui::currentViewController())) entries_.live->clickBaseBackButton();
  auto* tabs = dynamic_cast<ui::TabBarController*>(windowRoot());
  if (!tabs) return;
  // Only tabs 0 and 2 are tidied and left. If tab 1 is already selected, no stack is cut and just
  // the alarm page is selected at the end.
  if (tabs->selectedIndex() == 0) {
    if (auto* devicesTab = tabStack(tabs, 0)) {
      // This is a copy of the stack. The screens above the device list are cut from it and the
      // result is set back without animation, so [list, settings] becomes [list]. A stack that
      // holds no device list stays as it is.
      auto stack = devicesTab->viewControllers();
      auto list = std::find_if(stack.begin(), stack.end(), [](const auto& s) {
        return dynamic_cast<ViewController*>(s.get()) != nullptr;
      });
      if (list != stack.end()) {
        stack.erase(list + 1, stack.end());
        devicesTab->setViewControllers(std::move(stack), false);
      }
    }
    tabs->setSelectedIndex(1);
  } else if (tabs->selectedIndex() == 2) {
    // Cuts this tab back to its first screen. The emptiness test matters because front() on an
    // empty stack is undefined.
    if (auto* meTab = tabStack(tabs, 2); meTab && !meTab->viewControllers().empty())
      meTab->setViewControllers({meTab->viewControllers().front()}, false);
    tabs->setSelectedIndex(1);
  }
  if (auto* messagesTab = tabStack(tabs, 1); messagesTab && !messagesTab->viewControllers().empty())
    entries_.alarms->selectAlarmLogViewController(messagesTab->viewControllers().front().get());
}

void ViewController::dealLaunchOptions() {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.contains("launchOptions")) return;
  const QVariantMap payload = defaults.dictionary("launchOptions");
  // Removed before the payload is examined. This method runs whenever the user's own list arrives,
  // so a payload left in place would be acted on again at a later refresh, even one that is
  // ignored below.
  defaults.remove("launchOptions");
  defaults.synchronize();
  bool typed = false;
  const int type = payload.value("type").toInt(&typed);
  // A payload without a type is no alarm of type 0.
  if (!typed) return;
  // Tested before deviceEventType(), so this type is handled whether or not that function knows
  // it.
  if (type == kPushEventTypeTransferLive) {
    entries_.pushEvents->pushTypeTransferLive(payload);
    return;
  }
  const auto kind = deviceEventType(type);
  if (!kind) return;
  switch (*kind) {
    case DeviceEventType::Ring: {
      const QString uid = payload.value("uid").toString();
      auto model = GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
      // A device that is not known yet gets a bare model carrying only its uid, for the token
      // request. It is added neither to the rows nor to the global manager.
      if (!model) {
        model = std::make_shared<DeviceModel>();
        model->uuid = uid;
      }
      std::weak_ptr<ViewController> weak =
          std::static_pointer_cast<ViewController>(shared_from_this());
      // The token itself is not used here; it only decides whether to go on. An empty one is
      // logged and the user stays where they are.
      DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(
          model, [weak, uid](const QString& token) {
            if (token.isEmpty()) {
              DLOG("launch push: no token for %s", qPrintable(uid));
              return;
            }
            if (auto self = weak.lock()) self->gotoAlarmLogViewController();
          });
      break;
    }
    // Both door-lock kinds go to the same handler, which receives the kind so that it can tell
    // them apart. Neither waits for a token as a ring does.
    case DeviceEventType::DoorLock:
    case DeviceEventType::DoorLockInfo:
      entries_.pushEvents->pushTypeDoorLockEvent(payload, *kind);
      break;
    default:
      break;
  }
}

// True means the live screen took the message; false tells the caller that nothing was shown.
bool ViewController::shouldByLiveVCProcess(const QString& title, const QString& detail) {
  if (!entries_.live->isLiveVC(ui::currentViewController())) return false;
  entries_.live->showTopAlertView(title, detail);
  return true;
}

void ViewController::clickSettingButtonWithIndex(int index) {
  // The index comes from a cell, and the list may have become shorter since that cell was filled.
  if (index < 0 || index >= static_cast<int>(dataSource_.size())) return;
  entries_.settings->pushSettings(navigationController(), dataSource_[index]);
}

void ViewController::clickSwitchButtonWithIndex(int index, ui::Switch* switchButton) {
  if (index < 0 || index >= static_cast<int>(dataSource_.size())) return;
  const auto model = dataSource_[index];
  std::weak_ptr<ViewController> weak = std::static_pointer_cast<ViewController>(shared_from_this());
  // The reply moves whichever row shows the device then, not the switch that was tapped.
  auto show = [weak, uid = model->uuid](bool on) {
    if (auto self = weak.lock()) self->showSwitch(uid, on);
  };
  // Shared and own devices use different requests but the same reply handler. The switch is read
  // now and not kept, since its cell may show another device by the time the reply comes.
  if (model->isShare) {
    refresh_->requests().setBeShareAlarmPushWithSwitchButton(switchButton->isOn(), model, show);
  } else {
    refresh_->requests().setalarmPushWithSwithButton(switchButton->isOn(), model, show);
  }
}

// Looks at the rows on screen only; the others are filled from their models by cellForRow() when
// they scroll into view. The loop does not stop at the first match, so it also covers a uid that
// appears in two visible rows.
void ViewController::showSwitch(const QString& uid, bool on) {
  for (const auto& path : deviceTableView_->indexPathsForVisibleRows()) {
    // The table may still list sections from before dataSource_ shrank, so each path is checked
    // before it is used as an index.
    if (path.section >= static_cast<int>(dataSource_.size())) continue;
    if (dataSource_[path.section]->uuid != uid) continue;
    if (auto* cell = static_cast<DeviceTableViewCell*>(deviceTableView_->cellForRow(path)))
      cell->switchBtn()->setOn(on, true);
  }
}

void ViewController::delayTipsWithInfo(const QString& text) {
  // Captures only the text, so the alert does not depend on this screen still being alive. The
  // front screen is looked up when the queued work runs, and without one the alert is dropped.
  platform::MainQueue::async([text] {
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), text);
    alert->addAction(
        {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, {}});
    if (auto* front = ui::currentViewController()) front->presentViewController(alert, true);
  });
}

}  // namespace devices

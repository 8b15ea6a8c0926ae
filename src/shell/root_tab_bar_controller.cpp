/*
 * Builds the tabs for devices, messages and the user's own page, and reacts to sign-outs, friend
 * requests, scanned user codes and network changes. viewDidLoad() must run first: it restores the
 * session, picks the device list or the sign-in screen as the first root, and makes deviceNVC_,
 * myNVC_ and gate_, which later methods use unchecked. Events then arrive through the notification
 * center, the session gate and the reachability notifier. Accepted friend requests and scanned
 * codes lead to the user's tab, a sign-out to the devices tab.
 */
#include "shell/root_tab_bar_controller.h"

#include <QJsonObject>
#include <QPointer>

#include "account/login_view_controller.h"
#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "devices/json_values.h"
#include "devices/view_controller.h"
#include "live/qv_alert_view.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/user_defaults.h"
#include "platform/wifi_name.h"
#include "shell/push_payload.h"

namespace {

namespace names = platform::notifications;

constexpr int kUserQRCode = 1000;
const QColor kSelectedTitle{24, 152, 213};
const QColor kTabTitle{128, 128, 128};
constexpr int kTabTitlePoints = 12;

// The word that opens the name of a device's own hotspot.
QString hotspotWord() {
  return QString::fromStdString(platform::Config::get().text("hotspotWord", "Bellkora"));
}

// Finds a role such as MeRoot or FriendList on a screen without knowing its concrete class. Null
// in gives null out, so the result of getCurrentVC() can be passed straight in.
template <class Role>
Role* as(ui::ViewController* screen) {
  return dynamic_cast<Role*>(screen);
}

}  // namespace

RootTabBarController::RootTabBarController(TabScreens screens,
                                           std::shared_ptr<platform::NetworkInformation> network)
    : screens_(std::move(screens)), network_(std::move(network)) {}

RootTabBarController::~RootTabBarController() {
  // The observers registered in viewDidLoad() capture a plain `this`, so they must be gone before
  // the object is.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void RootTabBarController::viewDidLoad() {
  // Makes the banner's window now; appearing hides it again at once.
  showTopAlertView({}, {}, {});

  using account::LoginKind;
  using account::UserLoginModel;
  // Before the tabs load: the device list asks for its rows with the session as it loads.
  UserLoginModel::shareManager().restoreFromDefaults();
  std::shared_ptr<ui::ViewController> devicesRoot;
  // The stored login decides the first root. Signed out, deviceVC_ is not set here and the sign-in
  // screen takes the list's place in the same stack.
  if (UserLoginModel::storedLoginKind() != LoginKind::SignedOut) {
    deviceVC_ = screens_.deviceList();
    devicesRoot = deviceVC_;
  } else {
    devicesRoot = std::make_shared<account::LoginViewController>(0);
  }
  deviceNVC_ = tab(devicesRoot, "DeviceViewLanguage1", "dev_item_n", "dev_item_s");
  auto messages = tab(screens_.messagesRoot(), "MessageViewLanguage1", "ms_itsm_n", "ms_itsm_s");
  auto me = screens_.meRoot();
  // shared_from_this() needs the controller to be owned by a shared_ptr already; loading the view
  // of one that is not would throw.
  if (auto* root = as<MeRoot>(me.get()))
    root->setDelegate(std::dynamic_pointer_cast<MyViewControllerDelegate>(shared_from_this()));
  myNVC_ = tab(me, "MyViewLanguage1", "my_item_n", "my_item_s");
  // The order matters: kDevicesTab and kMeTab are used elsewhere as indexes into this list.
  setViewControllers({deviceNVC_, messages, myNVC_});
  tabBar()->setTintColor(kSelectedTitle);
  tabBar()->setTitleTextAttributes(ui::Style::systemFont(kTabTitlePoints), kTabTitle, false);
  tabBar()->setTitleTextAttributes(ui::Style::systemFont(kTabTitlePoints), kSelectedTitle, true);

  QPointer<RootTabBarController> self(this);
  // Made after the tabs because the gate works on deviceNVC_. Its callback goes through a QPointer
  // and does nothing once this controller is destroyed.
  gate_ = std::make_unique<account::SessionGate>(deviceNVC_.get(), this,
                                                 [self](account::SessionGate::SignOut reason) {
                                                   if (self) self->signInShown(reason);
                                                 });
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      this, names::didReceiveRemoteNotification,
      [this](const platform::Notification& n) { didReceiveRemoteNotification(n.userInfo); });
  center.addObserver(this, platform::Application::kDidBecomeActiveNotification,
                     [this](const platform::Notification&) { dealGetWifiNameFunction(); });
  center.addObserver(this, names::scanQRCodeResult, [this](const platform::Notification& n) {
    scanQRCodeResult(n.userInfo.value(names::scanQRCodeResultKey).toString());
  });

  // Read once by hand, since the observer above reports only later activations.
  dealGetWifiNameFunction();
  reachability_ = platform::Reachability::reachabilityForInternetConnection(network_);
  reachability_->startNotifier(
      [this](platform::NetworkStatus status) { updateInterfaceWithReachability(status); });

  setNavigationBarAppearance();
}

void RootTabBarController::setNavigationBarAppearance() {
  ui::NavigationBar::setAppearance({ui::Image::named("navBar_back"), false, Qt::white});
}

std::shared_ptr<ui::NavigationController> RootTabBarController::tab(
    std::shared_ptr<ui::ViewController> root, const char* titleKey, const char* image,
    const char* selectedImage) {
  auto nav = std::make_shared<ui::NavigationController>(std::move(root));
  ui::TabBarItem* item = nav->tabBarItem();
  item->setTitle(platform::Strings::get(titleKey));
  item->setImage(ui::Image::named(image));
  item->setSelectedImage(ui::Image::named(selectedImage));
  return nav;
}

void RootTabBarController::viewWillAppear(bool) { hiddenTopAlertView(false); }

// Signed out, the one switch allowed is back to the devices tab from another; with the devices tab
// already selected, every tap is refused.
bool RootTabBarController::shouldSelectViewController(ui::ViewController* screen) {
  // The other tabs hold a user's devices, events and account: none opens before a sign-in.
  if (account::UserLoginModel::storedLoginKind() == account::LoginKind::SignedOut)
    return screen == deviceNVC_.get() && selectedIndex() != kDevicesTab;
  if (selectedIndex() != kDevicesTab) return true;
  auto* nav = qobject_cast<ui::NavigationController*>(screen);
  if (!nav) return true;
  // Reached only with the devices tab selected. A stack that holds a sign-in screen at any depth
  // cannot be chosen, so tapping the devices tab again leaves a sign-in in progress untouched.
  for (const auto& pushed : nav->viewControllers())
    if (as<account::LoginViewController>(pushed.get())) return false;
  return true;
}

void RootTabBarController::didSelectViewController(ui::ViewController*) { setTabBarHidden(false); }

// Valid only after viewDidLoad(), which creates gate_.
void RootTabBarController::userLogout() { gate_->userLogout(); }

void RootTabBarController::signInShown(account::SessionGate::SignOut reason) {
  setSelectedIndex(kDevicesTab);
  // Other reasons stop here, with the tab switched and the stack left as it is.
  if (reason != account::SessionGate::SignOut::InvalidToken) return;
  // Every screen pushed above the device list goes.
  ui::NavigationController::Screens kept;
  // Filters the stack and keeps its order: device list, settings, sign-in becomes device list,
  // sign-in. The new stack is set in one step without animation.
  for (const auto& screen : deviceNVC_->viewControllers()) {
    if (as<devices::ViewController>(screen.get()) || as<account::LoginViewController>(screen.get()))
      kept.push_back(screen);
  }
  deviceNVC_->setViewControllers(std::move(kept), false);
}

void RootTabBarController::didReceiveRemoteNotification(const QVariantMap& payload) {
  const PushPayload push(payload);
  if (push.type() != kFriendRequestType) return;
  // With the friend list already in front there is nothing to ask: the notification tells it of
  // the request and no alert appears.
  if (as<FriendList>(getCurrentVC())) {
    platform::NotificationCenter::defaultCenter().post(names::wasBeRequireAddFriend);
    return;
  }
  // A request that arrives while another screen is presented is logged and dropped, not kept for
  // later.
  if (presentedViewController()) {
    DLOG("friend request not shown: a screen is presented");
    return;
  }
  auto alert = ui::AlertController::alertControllerWithTitle({}, push.apsAlert());
  alert->addAction({platform::Strings::get("BaseVCLanguage1"), ui::AlertAction::Style::Cancel, {}});
  // The alert's button may be tapped after this controller has gone, hence the weak pointer.
  QPointer<RootTabBarController> self(this);
  alert->addAction(
      {platform::Strings::get("BaseVCLanguage2"), ui::AlertAction::Style::Default, [self] {
         if (self) self->openFriendList();
       }});
  presentViewController(alert, true);
}

// Tries the cheapest way first. From another tab it switches and asks the root screen to open the
// list; within the user's tab it stays, opens, or goes back, depending on what the stack holds.
void RootTabBarController::openFriendList() {
  if (selectedIndex() != kMeTab) {
    if (viewControllers().size() > size_t(kMeTab)) setSelectedIndex(kMeTab);
    // getCurrentVC() is asked after the switch, so it now answers for the user's tab and not the
    // one just left.
    if (auto* me = as<MeRoot>(getCurrentVC())) me->goToFriendManagerViewController();
    return;
  }
  ui::ViewController* current = getCurrentVC();
  if (as<FriendList>(current)) return;
  if (auto* me = as<MeRoot>(current)) {
    me->goToFriendManagerViewController();
    return;
  }
  ui::NavigationController* nav = current ? current->navigationController() : nullptr;
  if (!nav || nav->viewControllers().empty()) return;
  // A friend list lower in the stack is returned to instead of opening a second one: root,
  // friends, detail becomes root, friends.
  for (const auto& screen : nav->viewControllers()) {
    if (as<FriendList>(screen.get())) {
      nav->popToViewController(screen.get(), true);
      return;
    }
  }
  if (auto* me = as<MeRoot>(nav->viewControllers().front().get())) {
    // No list in the stack, so the screens above the root go first and the list opens directly
    // over it.
    nav->popToRootViewController(true);
    me->goToFriendManagerViewController();
  }
}

// The text may come from any QR code, so it must pass three tests: it decodes, it is a JSON
// object, and its "1" equals 1000. {"1":1000,"2":{}} passes; {"1":5} is ignored without a message,
// and the tab does not change.
void RootTabBarController::scanQRCodeResult(const QString& text) {
  const auto decoded = account::MyHttpManneger::base64DecoderWithEncoderString(text);
  if (!decoded || !decoded->isObject()) return;
  const QJsonObject code = decoded->toObject();
  if (devices::jsonInteger(code.value("1")) != kUserQRCode) return;
  setSelectedIndex(kMeTab);
  auto friends = screens_.friendList();
  auto add = screens_.friendAdd();
  // A user field that is no object names nobody.
  const QJsonValue user = code.value("2");
  if (auto* adding = as<FriendAdd>(add.get()))
    adding->searchFriendWithFriendInfo(user.isObject() ? user.toObject().toVariantMap()
                                                       : QVariantMap());
  // The whole stack is replaced, not pushed onto: whatever lay above the root goes, and stepping
  // back from the add screen leads to the friend list and then the root. front() relies on the
  // stack keeping its root.
  myNVC_->setViewControllers({myNVC_->viewControllers().front(), friends, add}, true);
}

QString RootTabBarController::getCurrentWifiName() const {
  return platform::WifiName::shared()->currentWifiName();
}

void RootTabBarController::dealGetWifiNameFunction() {
  const QString name = getCurrentWifiName();
  // An empty name or a device's own hotspot leaves the stored name alone, so it stays that of the
  // last ordinary network. With the default word, "Bellkora-12" splits to "Bellkora" and is
  // skipped, while "Home-5G" splits to "Home" and is stored in full.
  if (name.isEmpty() || name.split('-').first() == hotspotWord()) return;
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(kLastWifiNameKey, name);
  defaults.synchronize();
}

void RootTabBarController::updateInterfaceWithReachability(platform::NetworkStatus status) {
  DLOG("reachability: %s", platform::toString(status));
  // Other states store nothing, so the last name outlives a loss of Wi-Fi.
  if (status == platform::NetworkStatus::ReachableViaWiFi) dealGetWifiNameFunction();
}

ui::ViewController* RootTabBarController::getCurrentVC() { return ui::currentViewController(); }

void RootTabBarController::showTopAlertView(const QString& title, const QString& detail,
                                            std::function<void()> click) {
  live::QvAlertView::show(title, detail, std::move(click));
}

void RootTabBarController::hiddenTopAlertView(bool animated) {
  live::QvAlertView::hidden(animated);
}

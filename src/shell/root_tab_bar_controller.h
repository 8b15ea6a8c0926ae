#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "account/session_gate.h"
#include "platform/network_information.h"
#include "platform/reachability.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "shell/tab_screens.h"

// The window's root for the whole run: the Devices, Messages and Me tabs behind the login gate.
// At load it restores the stored session without asking the cloud, and then it stays as the
// place that answers app-wide events: the two logouts, a friend-request push, a scanned user QR
// code and Wi-Fi changes (it keeps the last home Wi-Fi's name for onboarding). Make it with
// make_shared; main thread.
class RootTabBarController : public ui::TabBarController, public MyViewControllerDelegate {
  Q_OBJECT

 public:
  static constexpr int kDevicesTab = 0;
  static constexpr int kMessagesTab = 1;
  static constexpr int kMeTab = 2;
  static constexpr const char* kLastWifiNameKey = "LastWifiName";
  // The "type" of a friend-request push.
  static constexpr int kFriendRequestType = 200;

  explicit RootTabBarController(TabScreens screens,
                                std::shared_ptr<platform::NetworkInformation> network =
                                    platform::NetworkInformation::shared());
  ~RootTabBarController() override;

  ui::NavigationController* deviceNVC() const { return deviceNVC_.get(); }
  // The Devices tab's root when someone was signed in at load; null otherwise.
  ui::ViewController* deviceVC() const { return deviceVC_.get(); }
  ui::NavigationController* myNVC() const { return myNVC_.get(); }
  platform::Reachability* reachability() const { return reachability_.get(); }

  // MyViewControllerDelegate: the Me tab's logout.
  void userLogout() override;
  // A push; only a friend request is acted on here.
  void didReceiveRemoteNotification(const QVariantMap& payload);
  // A scanned code; only a user's QR code is acted on here.
  void scanQRCodeResult(const QString& text);
  // The friend-request alert's second button: the friend list on the Me tab.
  void openFriendList();

  // The Wi-Fi memo: the current Wi-Fi's name is kept unless it is a device's own hotspot.
  void dealGetWifiNameFunction();
  QString getCurrentWifiName() const;
  void updateInterfaceWithReachability(platform::NetworkStatus status);

  // The screen the user is looking at.
  static ui::ViewController* getCurrentVC();
  // The app's top banner.
  static void showTopAlertView(const QString& title, const QString& detail,
                               std::function<void()> click);
  static void hiddenTopAlertView(bool animated);
  // The app's navigation bars: the "navBar_back" picture, no line under them, white titles.
  static void setNavigationBarAppearance();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldSelectViewController(ui::ViewController* screen) override;
  void didSelectViewController(ui::ViewController* screen) override;

 private:
  void signInShown(account::SessionGate::SignOut reason);
  std::shared_ptr<ui::NavigationController> tab(std::shared_ptr<ui::ViewController> root,
                                                const char* titleKey, const char* image,
                                                const char* selectedImage);

  const TabScreens screens_;
  const std::shared_ptr<platform::NetworkInformation> network_;
  std::shared_ptr<ui::NavigationController> deviceNVC_;
  std::shared_ptr<ui::ViewController> deviceVC_;
  std::shared_ptr<ui::NavigationController> myNVC_;
  std::unique_ptr<platform::Reachability> reachability_;
  std::unique_ptr<account::SessionGate> gate_;
};

#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "shell/tab_screens.h"
#include "ui_foundation/base_view_controller.h"

// The screens the tab bar shows where a caller brings none of its own: the device list, a
// plain Messages tab, the friend and share group screens, and the least Me tab.

// `screens` with a stand-in in every empty factory.
TabScreens withStandIns(TabScreens screens);

// The Me tab's root: a friends row, a share groups row and a logout button.
class MeTabStandIn : public BaseViewController, public MeRoot {
  Q_OBJECT

 public:
  MeTabStandIn(TabScreens::Factory friendList, TabScreens::Factory shareGroups = {});

  void setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) override;
  void goToFriendManagerViewController() override;
  // Withdraws both push tokens from the cloud, then tells the delegate.
  void logout();

  ui::Button* friendsButton() const { return friendsButton_; }
  ui::Button* shareGroupsButton() const { return shareGroupsButton_; }
  ui::Button* logoutButton() const { return logoutButton_; }

 protected:
  void viewDidLoad() override;

 private:
  TabScreens::Factory friendList_;
  TabScreens::Factory shareGroups_;
  std::weak_ptr<MyViewControllerDelegate> delegate_;
  ui::Button* friendsButton_ = nullptr;
  ui::Button* shareGroupsButton_ = nullptr;
  ui::Button* logoutButton_ = nullptr;
};

#pragma once

#include <QVariantMap>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "shell/tab_screens.h"
#include "ui_foundation/base_view_controller.h"

// The least Me tab, friend list and add-friend screen the tab bar needs until the profile and
// friends areas bring theirs.

// The Me tab's root: a friends row and a logout button.
class MeTabStandIn : public BaseViewController, public MeRoot {
  Q_OBJECT

 public:
  explicit MeTabStandIn(TabScreens::Factory friendList);

  void setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) override;
  void goToFriendManagerViewController() override;
  // Withdraws both push tokens from the cloud, then tells the delegate.
  void logout();

  ui::Button* friendsButton() const { return friendsButton_; }
  ui::Button* logoutButton() const { return logoutButton_; }

 protected:
  void viewDidLoad() override;

 private:
  TabScreens::Factory friendList_;
  std::weak_ptr<MyViewControllerDelegate> delegate_;
  ui::Button* friendsButton_ = nullptr;
  ui::Button* logoutButton_ = nullptr;
};

// The friend list: it only counts the reloads "wasBeRequireAddFriend" asks for.
class FriendListStandIn : public BaseViewController, public FriendList {
  Q_OBJECT

 public:
  FriendListStandIn();
  ~FriendListStandIn() override;
  int reloads() const { return reloads_; }

 protected:
  void viewDidLoad() override;

 private:
  int reloads_ = 0;
};

// The add-friend screen: it shows the name it was asked to search for.
class FriendAddStandIn : public BaseViewController, public FriendAdd {
  Q_OBJECT

 public:
  void searchFriendWithFriendInfo(const QVariantMap& info) override;
  QString searchText() const { return searchText_; }

 protected:
  void viewDidLoad() override;

 private:
  QString searchText_;
  ui::Label* searchLabel_ = nullptr;
};

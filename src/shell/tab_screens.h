#pragma once

#include <QVariantMap>
#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// What the root tab bar asks of the screens other areas own. The events, friends and profile
// screens take these roles over from the stand-ins as they arrive.

// The Me tab's logout, sent after the tab has withdrawn the push tokens.
class MyViewControllerDelegate {
 public:
  virtual ~MyViewControllerDelegate() = default;
  virtual void userLogout() {}
};

// The Me tab's root.
class MeRoot {
 public:
  virtual ~MeRoot() = default;
  virtual void setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) = 0;
  // Pushes a new friend list on the Me tab's stack.
  virtual void goToFriendManagerViewController() = 0;
};

// The friend list (requests received and sent, friends).
class FriendList {
 public:
  virtual ~FriendList() = default;
};

// The add-friend screen.
class FriendAdd {
 public:
  virtual ~FriendAdd() = default;
  // Searches for the user named under "a".
  virtual void searchFriendWithFriendInfo(const QVariantMap& info) = 0;
};

// How the tab bar makes its screens; it needs every one (app/tab_stand_ins.h fills the ones a
// caller leaves empty).
struct TabScreens {
  using Factory = std::function<std::shared_ptr<ui::ViewController>()>;
  // The Devices tab's root while signed in.
  Factory deviceList;
  Factory messagesRoot;
  // A screen that is a MeRoot.
  Factory meRoot;
  // A screen that is a FriendList.
  Factory friendList;
  // A screen that is a FriendAdd.
  Factory friendAdd;
  // The share group list the Me tab opens.
  Factory shareGroups;
};

#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>

#include "account/user_info_fetch.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "shell/tab_screens.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace account {
struct CloudReply;
}

namespace profile {

class CoveringIndicatorView;

// The Me tab's root: the signed-in user's name in a header that opens the user information,
// the menu (friends, share groups, messages, help, About) and the logout button, whose road
// withdraws both push tokens from the cloud before the shell signs the user out.
class MyViewController : public ui::ViewController,
                         public MeRoot,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
  Q_OBJECT

 public:
  using Factory = TabScreens::Factory;
  enum Row { Friends = 0, ShareGroups = 1, Messages = 2, Help = 3, About = 4 };

  // `friendList` makes the friend list, `helpPage` the help page (which lives apart from this
  // library with its web engine); without one the row pushes nothing.
  explicit MyViewController(Factory friendList = {}, Factory helpPage = {});
  ~MyViewController() override;

  void setDelegate(std::weak_ptr<MyViewControllerDelegate> delegate) override;
  void goToFriendManagerViewController() override;

  void getUserInfo();
  // The header's tap: the user information with this screen's record (possibly none).
  void clickTap();
  // The logout road: both push-token withdrawals, then the shell's sign-out and the logout.
  void clickExitButton();
  void deletePushAccessToken();
  void logoutFuction();

  const std::shared_ptr<account::UserInfoModel>& userInfoModel() const {
    return fetch_->userInfoModel();
  }
  ui::TableView* myTableView() const { return myTableView_; }
  ui::Label* usernameLabel() const { return usernameLabel_; }
  ui::ImageView* userIconView() const { return userIconView_; }
  CoveringIndicatorView* indicatorView() const { return indicatorView_; }
  // The footer's button while the footer is on screen, else null.
  ui::Button* exitButton() const { return exitButton_; }
  // The white band of the header while it is on screen, else null.
  QWidget* headerBand() const { return headerBand_; }
  const QStringList& titleArr() const { return titleArr_; }
  const QStringList& iconImageNameArr() const { return iconImageNameArr_; }

  // TableViewDataSource, TableViewDelegate
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForHeader(ui::TableView* table, int section) override;
  int heightForFooter(ui::TableView* table, int section) override;
  QWidget* viewForHeader(ui::TableView* table, int section) override;
  QWidget* viewForFooter(ui::TableView* table, int section) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setTabBarHidden(bool hidden);
  void push(std::shared_ptr<ui::ViewController> screen);
  void stopIndicator();
  // One withdrawal's reply; `mine` and `other` are this attempt's two flags.
  void deleteReplied(const char* which, const account::CloudReply& reply,
                     const std::shared_ptr<bool>& mine, const std::shared_ptr<bool>& other);

  Factory friendList_;
  Factory helpPage_;
  std::weak_ptr<MyViewControllerDelegate> delegate_;
  std::shared_ptr<account::UserInfoFetch> fetch_;
  QStringList titleArr_;
  QStringList iconImageNameArr_;
  ui::TableView* myTableView_ = nullptr;
  ui::Label* usernameLabel_ = nullptr;
  ui::ImageView* userIconView_ = nullptr;
  CoveringIndicatorView* indicatorView_ = nullptr;
  QPointer<ui::Button> exitButton_;
  QPointer<QWidget> headerBand_;
};

}  // namespace profile

#pragma once

#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "devices/fri_info_model.h"
#include "friend_manager_table_view_cell.h"
#include "friends_screen.h"
#include "onboarding/qr_code_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "shell/tab_screens.h"

namespace account {
struct CloudReply;
}  // namespace account

namespace ui {
class Button;
class Label;
class RefreshControl;
class View;
}  // namespace ui

namespace friends {

// Finds users by name (typed, or from a scanned text) and sends them friend requests. Each
// request's tip names the user it was sent to.
class FriendAddViewController : public FriendsScreenOf<FriendAddViewController>,
                                public FriendAdd,
                                public onboarding::AddFriendScreen,
                                public onboarding::QRCodeViewControllerDelegate,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::TextFieldDelegate,
                                public FriendManagerTableViewCellDelegate {
  Q_OBJECT

 public:
  FriendAddViewController();

  // Before the view loads: the name under "a" (text only) is searched once it has loaded.
  void searchFriendWithFriendInfo(const QVariantMap& info) override;
  // A scanned text: one that is no Base64 JSON is searched as a name.
  void scanQRCodeResult(const QString& text);
  // A code read from a picture: only logged.
  void scanningResult(const std::optional<QString>& text) override;
  // Pushes the scanner, which hands a camera code back through "scanQRCodeResult".
  void clickScanButton();
  void clickSearchButton();
  void searchFriendWithFriUid(const QString& text);
  bool didClickAddButtonWithIndex(int64_t index) override;
  void applyFriToListWithFriUID(const QString& friUID, const QString& friUserName);
  void getReqAddFriList();

  QString searchText() const { return searchText_; }
  const std::vector<devices::FriInfoModel>& dataSource() const { return dataSource_; }
  ui::TextField* searchTF() const { return searchTF_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }
  ui::Button* searchButton() const { return searchButton_; }
  ui::Button* scanButton() const { return scanButton_; }
  ui::TableView* friTableView() const { return friTableView_; }
  ui::RefreshControl* header() const { return header_; }
  MyAlertView* myAlertView();

  // Table and field.
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  bool textFieldShouldReturn(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A list of users came (a search's or the requests sent): rows, or the tip when none.
  void listReplied(const char* what, const account::CloudReply& reply);
  void beginRefreshing();
  void layoutViews();

  ui::TextField* searchTF_ = nullptr;
  ui::TableView* friTableView_ = nullptr;
  std::vector<devices::FriInfoModel> dataSource_;
  ui::Label* tipsLabel_ = nullptr;
  std::optional<devices::FriInfoModel> tmpFriModel_;
  QString searchText_;
  ui::Button* scanButton_ = nullptr;
  ui::Button* searchButton_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  ui::View* line1_ = nullptr;
  ui::View* line2_ = nullptr;
};

}  // namespace friends

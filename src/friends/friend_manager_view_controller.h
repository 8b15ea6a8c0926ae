#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "devices/fri_info_model.h"
#include "friend_list_rows.h"
#include "friend_manager_table_view_cell.h"
#include "friends_screen.h"
#include "platform/ui/table_view.h"
#include "shell/tab_screens.h"

namespace ui {
class Button;
class RefreshControl;
class View;
}  // namespace ui

namespace friends {

// The signed-in user's friends: the requests received (accept or refuse), the requests sent and
// the friends, fetched anew on every appearance, pull, confirmed change and friend-request
// notice. Edit mode deletes any row. A refresh asked for while one runs follows it, so no
// change is missed.
class FriendManagerViewController : public FriendsScreenOf<FriendManagerViewController>,
                                    public FriendList,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public FriendManagerTableViewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 50;

  FriendManagerViewController();

  // A refresh begun in code: runs at once, or after the running one.
  void beginRefreshing();
  // One refresh of the whole list: the three list requests, merged when the last is in.
  void syncRequest();

  void clickEidtButton();
  void clickAddFriendButton();
  void clickAgreeButton();
  void clickRefuseButton();
  bool didClickAddButtonWithIndex(int64_t index) override;
  bool didClickDeleteButtonWithIndex(int64_t index) override;

  void addFriToFriListWithFriUID(const QString& friUID);
  void refuseFriApplyWithFriID(int64_t friId);
  void deleteFriApplyWithFriID(int64_t friId);
  void deleteReqAddFriWithFriID(int64_t friId);
  void deleteFriWithFriID(int64_t friId);

  const std::vector<devices::FriInfoModel>& dataSource() const { return dataSource_; }
  bool isEditMode() const;
  bool isRefreshing() const;
  ui::TableView* friTableView() const { return friTableView_; }
  ui::Button* editButton() const { return editButton_; }
  ui::Button* addFriendButton() const { return addFriendButton_; }
  ui::RefreshControl* header() const { return header_; }
  MyAlertView* myAlertView();
  const std::optional<devices::FriInfoModel>& tmpFriModel() const { return tmpFriModel_; }

  // Table.
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return kRowHeight; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Collection;
  void getList(const char* path, FriendKind kind, const std::shared_ptr<Collection>& rows);
  void listArrived(const std::shared_ptr<Collection>& rows);
  // The DELETE of record `friId` at `path`, whose "success" refreshes the list; `hideAlert` also
  // closes the alert then.
  void deleteWithPath(int64_t friId, const QString& path, bool hideAlert);
  void layoutViews();

  std::vector<devices::FriInfoModel> dataSource_;
  std::optional<devices::FriInfoModel> tmpFriModel_;
  ui::TableView* friTableView_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  ui::Button* editButton_ = nullptr;
  ui::Button* addFriendButton_ = nullptr;
  ui::View* line_ = nullptr;
  bool again_ = false;
};

}  // namespace friends

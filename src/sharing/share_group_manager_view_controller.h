#pragma once

#include <memory>
#include <vector>

#include "platform/ui/table_view.h"
#include "sharing/share_device_info_model.h"
#include "ui_foundation/base_view_controller.h"

namespace account {
struct CloudReply;
}
namespace ui {
class Button;
class RefreshControl;
}  // namespace ui

namespace sharing {

// The share groups of all the user's devices, one entry per share row the cloud lists, fetched
// anew each time the screen appears. "+" starts a new share from the device picker; a tap opens
// the group to change it; a row's actions rename or delete it.
class ShareGroupManagerViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
  Q_OBJECT

 public:
  using Row = std::shared_ptr<ShareDeviceInfoModel>;

  void getAllShareGroup();
  void clickShareButton();
  void deleteShareGroupWithModel(const Row& model);
  // The rename alert of a row: an empty field, cancel and OK; OK renames to the field's text.
  void showRenameAlert(const Row& model);
  void modifyShareGroupNameWithModel(const Row& model, const QString& newGroupName);
  void showTipsWithString(const QString& tips);

  const std::vector<Row>& dataSource() const { return dataSource_; }
  ui::TableView* groupTabelView() const { return groupTabelView_; }
  ui::RefreshControl* refreshHeader() const { return header_; }
  ui::Button* shareButton() const { return shareButton_; }

  int numberOfSections(ui::TableView*) override { return int(dataSource_.size()); }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 60; }
  int heightForHeader(ui::TableView*, int) override { return 0; }
  int heightForFooter(ui::TableView*, int) override;
  QWidget* viewForFooter(ui::TableView*, int) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;
  // Delete (red) at the trailing edge, then rename.
  QList<ui::RowAction> trailingActionsForRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::weak_ptr<ShareGroupManagerViewController> weakSelf();
  void listArrived(const account::CloudReply& reply);
  void endRefreshing();
  void endEditing();

  std::vector<Row> dataSource_;
  ui::TableView* groupTabelView_ = nullptr;
  ui::RefreshControl* header_ = nullptr;
  ui::Button* shareButton_ = nullptr;
};

}  // namespace sharing

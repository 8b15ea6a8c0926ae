#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "sharing/share_set_model.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace sharing {

// One row of the permission checklist.
struct ShareAuthModel {
  QString authString;
  bool selected = false;
};

// A permission's row: its display text, and the checkmark when ticked.
class ShareAuthTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareAuthTableViewCell();
  static QString getString() { return QStringLiteral("ShareAuthTableViewCell"); }
  void setTitle(const QString& title);
  QString title() const { return title_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_;
  QString title_;
};

// The permission checklist of a share: every tap writes the group's word list at once (watching
// live video cannot be taken off or put on here); saving only hands back the display text.
class ShareAuthViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
  Q_OBJECT

 public:
  using ShareAuthBlock = std::function<void(const QString& text)>;

  void setShareSetModel(std::shared_ptr<ShareSetModel> model) { shareSetModel_ = std::move(model); }
  void setShareAuthBlock(ShareAuthBlock block) { shareAuthBlock_ = std::move(block); }

  void clickSaveButton();
  const std::vector<ShareAuthModel>& dataSource() const { return dataSource_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::Button* saveButton() const { return saveButton_; }

  int numberOfSections(ui::TableView*) override { return int(dataSource_.size()); }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  int heightForFooter(ui::TableView*, int) override;
  QWidget* viewForFooter(ui::TableView*, int) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<ShareSetModel> shareSetModel_ = std::make_shared<ShareSetModel>();
  ShareAuthBlock shareAuthBlock_;
  std::vector<ShareAuthModel> dataSource_;
  ui::TableView* tableView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
};

}  // namespace sharing

#pragma once

#include <memory>

#include "platform/ui/table_view.h"
#include "sharing/share_screen_parts.h"
#include "sharing/share_set_model.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class Button;
}

namespace sharing {

// An editor of one of a share's settings: single-row sections of 50 points, each closed by a
// line, under a save button on the bar.
class ShareEditorViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  Q_OBJECT

 public:
  void setShareSetModel(std::shared_ptr<ShareSetModel> model) { shareSetModel_ = std::move(model); }

  virtual void clickSaveButton() = 0;
  ui::TableView* tableView() const { return tableView_; }
  ui::Button* saveButton() const { return saveButton_; }

  int numberOfRows(ui::TableView*, int) override { return 1; }
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  int heightForFooter(ui::TableView*, int) override;
  QWidget* viewForFooter(ui::TableView*, int) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  // Lays the table over the whole screen, its rows `Cell`s; once the rows' data is there.
  template <class Cell>
  void layTable() {
    tableView_ = ShareScreenParts::plainTable<Cell>(this, this);
    tableView_->setSectionHeaderHeight(0);
    tableView_->setGeometry(rect());
  }

  std::shared_ptr<ShareSetModel> shareSetModel_ = std::make_shared<ShareSetModel>();

 private:
  ui::TableView* tableView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
};

}  // namespace sharing

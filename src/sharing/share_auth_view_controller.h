#pragma once

#include <functional>
#include <vector>

#include "platform/ui/table_view_cell.h"
#include "sharing/share_editor_view_controller.h"

namespace ui {
class Label;
}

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
class ShareAuthViewController : public ShareEditorViewController {
  Q_OBJECT

 public:
  using ShareAuthBlock = std::function<void(const QString& text)>;

  void setShareAuthBlock(ShareAuthBlock block) { shareAuthBlock_ = std::move(block); }

  void clickSaveButton() override;
  const std::vector<ShareAuthModel>& dataSource() const { return dataSource_; }

  int numberOfSections(ui::TableView*) override { return int(dataSource_.size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;

 private:
  ShareAuthBlock shareAuthBlock_;
  std::vector<ShareAuthModel> dataSource_;
};

}  // namespace sharing

#pragma once

#include <functional>
#include <memory>

#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "sharing/share_set_model.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/select_time_view.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace sharing {

// A row of the window editor: a title and a time, the time red while the row is being edited.
class ShareTimeTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareTimeTableViewCell();
  static QString getString() { return QStringLiteral("ShareTimeTableViewCell"); }
  void setTitle(const QString& title);
  void setTimeString(const QString& time);
  QString timeString() const { return timeString_; }
  void refreshUI();
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* timeLabel() const { return timeLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_;
  ui::Label* timeLabel_;
  QString timeString_;
};

// The daily window of a share: a start and an end picked with the app's time picker, kept
// pending until saved; the end is marked as the next day when it is not after the start.
class ShareTimeViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public SelectTimeViewDelegate {
  Q_OBJECT

 public:
  using ReturnTimeBlock = std::function<void(const QString& text)>;

  void setShareSetModel(std::shared_ptr<ShareSetModel> model) { shareSetModel_ = std::move(model); }
  void setReturnTimeBlock(ReturnTimeBlock block) { returnTimeBlock_ = std::move(block); }

  void clickSaveButton();
  int64_t startTime() const { return startTime_; }
  int64_t endTime() const { return endTime_; }
  QString startTimeContent() const { return startTimeContent_; }
  QString endTimeContent() const { return endTimeContent_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::Button* saveButton() const { return saveButton_; }

  void didSelectTimeWithString(const QString& time, qint64 minuteOfDay) override;
  void cancelSelectTime() override;

  int numberOfSections(ui::TableView*) override { return 2; }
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
  QString marked(const QString& time) const;

  std::shared_ptr<ShareSetModel> shareSetModel_ = std::make_shared<ShareSetModel>();
  ReturnTimeBlock returnTimeBlock_;
  int64_t startTime_ = 0;
  int64_t endTime_ = 0;
  QString startTimeContent_;
  QString endTimeContent_;
  ui::IndexPath selectIndexPath_;
  QStringList dataSource_;
  ui::TableView* tableView_ = nullptr;
  ui::Button* saveButton_ = nullptr;
};

}  // namespace sharing

#pragma once

#include <functional>

#include "platform/ui/table_view_cell.h"
#include "sharing/share_editor_view_controller.h"
#include "ui_foundation/select_time_view.h"

namespace ui {
class Label;
}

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
class ShareTimeViewController : public ShareEditorViewController, public SelectTimeViewDelegate {
  Q_OBJECT

 public:
  using ReturnTimeBlock = std::function<void(const QString& text)>;

  void setReturnTimeBlock(ReturnTimeBlock block) { returnTimeBlock_ = std::move(block); }

  void clickSaveButton() override;
  int64_t startTime() const { return startTime_; }
  int64_t endTime() const { return endTime_; }
  QString startTimeContent() const { return startTimeContent_; }
  QString endTimeContent() const { return endTimeContent_; }

  void didSelectTimeWithString(const QString& time, qint64 minuteOfDay) override;
  void cancelSelectTime() override;

  int numberOfSections(ui::TableView*) override { return 2; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;

 private:
  QString marked(const QString& time) const;

  ReturnTimeBlock returnTimeBlock_;
  int64_t startTime_ = 0;
  int64_t endTime_ = 0;
  QString startTimeContent_;
  QString endTimeContent_;
  ui::IndexPath selectIndexPath_;
  QStringList dataSource_;
};

}  // namespace sharing

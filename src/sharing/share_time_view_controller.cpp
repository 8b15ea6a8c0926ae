/*
 * Lets the user edit the start and end of the daily window. The screen works on its own copies of
 * the two times, changes them through a time picker shared by the whole program, and writes them
 * to the model only on save. Each change also settles whether the end carries a mark, which it
 * gets when it is not later than the start.
 */
#include "sharing/share_time_view_controller.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "sharing/share_requests.h"

namespace sharing {

ShareTimeTableViewCell::ShareTimeTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      titleLabel_(new ui::Label(contentView())),
      timeLabel_(new ui::Label(contentView())) {
  for (ui::Label* label : {titleLabel_, timeLabel_}) {
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::black);
    label->setAlignment(Qt::AlignLeft);
  }
  titleLabel_->setAdjustsFontSizeToFitWidth(true);
}

void ShareTimeTableViewCell::setTitle(const QString& title) { titleLabel_->setText(title); }

void ShareTimeTableViewCell::setTimeString(const QString& time) {
  timeString_ = time;
  timeLabel_->setText(time);
}

// Takes the colour from the selection state at the time of the call, so a later change of
// selection shows only after another call.
void ShareTimeTableViewCell::refreshUI() {
  timeLabel_->setTextColor(isSelected() ? Qt::red : Qt::black);
}

void ShareTimeTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  const int h = qRound(content.height() * 0.6);
  // Both labels take 60 percent of the height, centred, and the time takes the right third. For
  // content of 300 by 60 they are 36 high at y 12; the time is at x 180 with width 100, the title
  // at x 20 with width 140. The max keeps a very narrow cell from giving a negative width.
  const int top = (content.height() - h) / 2;
  const int timeW = content.width() / 3;
  const int timeX = content.width() - 20 - timeW;
  timeLabel_->setGeometry(timeX, top, timeW, h);
  titleLabel_->setGeometry(20, top, std::max(0, timeX - 20 - 20), h);
}

void ShareTimeViewController::viewDidLoad() {
  ShareEditorViewController::viewDidLoad();
  setTitle(platform::Strings::get("ShareSettingViewLanguage5"));
  dataSource_ = {platform::Strings::get("ShareSettingViewLanguage6"),
                 platform::Strings::get("ShareSettingViewLanguage7")};
  // Copies, so that leaving without saving keeps the shared model as it was.
  startTime_ = shareSetModel_->starttime;
  endTime_ = shareSetModel_->endtime;
  startTimeContent_ = minuteText(startTime_);
  // An end equal to the start is marked as well. A start of 1320 with an end of 360 is marked; 480
  // with 1080 is not.
  endTimeContent_ = endTime_ <= startTime_ ? marked(minuteText(endTime_)) : minuteText(endTime_);
  layTable<ShareTimeTableViewCell>();
}

QString ShareTimeViewController::marked(const QString& time) const {
  return time + QLatin1Char('(') + platform::Strings::get("ShareSettingViewLanguage8") +
         QLatin1Char(')');
}

ui::TableViewCell* ShareTimeViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<ShareTimeTableViewCell*>(
      table->dequeueReusableCell(ShareTimeTableViewCell::getString()));
  cell->setTitle(dataSource_.value(path.section));
  cell->setTimeString(path.section == 0 ? startTimeContent_ : endTimeContent_);
  cell->refreshUI();
  return cell;
}

void ShareTimeViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  // The colour must be refreshed before the row is deselected, so that the row stays red while the
  // picker is open.
  if (auto* cell = static_cast<ShareTimeTableViewCell*>(table->cellForRow(path))) cell->refreshUI();
  table->deselectRow(path);
  auto& picker = SelectTimeView::shareManager();
  // The picker is one shared object, so it has to be pointed at this screen each time before it is
  // shown.
  picker.setDelegate(std::static_pointer_cast<ShareTimeViewController>(shared_from_this()));
  picker.show();
  selectIndexPath_ = path;
}

void ShareTimeViewController::didSelectTimeWithString(const QString& time, qint64 minuteOfDay) {
  if (selectIndexPath_.section == 0) {
    startTime_ = minuteOfDay;
    startTimeContent_ = time;
    // Moving the start can change the end's mark, so the end text is rebuilt from its minutes.
    // With the end at 1080, a start moved from 480 to 1200 adds the mark, and moving it back
    // removes it.
    endTimeContent_ = endTime_ <= startTime_ ? marked(minuteText(endTime_)) : minuteText(endTime_);
  } else {
    endTime_ = minuteOfDay;
    endTimeContent_ = startTime_ < endTime_ ? time : marked(time);
  }
  tableView()->reloadData();
}

void ShareTimeViewController::cancelSelectTime() {
  // Detaches the shared picker from this screen. The row was deselected when the picker opened, so
  // refreshing it turns the red text black again.
  SelectTimeView::shareManager().setDelegate({});
  if (auto* cell = static_cast<ShareTimeTableViewCell*>(tableView()->cellForRow(selectIndexPath_)))
    cell->refreshUI();
}

void ShareTimeViewController::clickSaveButton() {
  // The model is written before the block runs, because the receiver holds the same model and gets
  // only the text here. That text includes the end's mark, if it has one.
  shareSetModel_->starttime = startTime_;
  shareSetModel_->endtime = endTime_;
  const QString text = startTimeContent_ + QLatin1Char('-') + endTimeContent_;
  if (returnTimeBlock_) returnTimeBlock_(text);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace sharing

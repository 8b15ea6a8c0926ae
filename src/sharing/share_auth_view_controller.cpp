#include "sharing/share_auth_view_controller.h"

#include <QResizeEvent>
#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "sharing/share_permission.h"
#include "sharing/share_screen_parts.h"

namespace sharing {

ShareAuthTableViewCell::ShareAuthTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      titleLabel_(new ui::Label(contentView())) {
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
}

void ShareAuthTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void ShareAuthTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  const int h = qRound(content.height() * 0.8);
  titleLabel_->setGeometry(20, (content.height() - h) / 2, std::max(0, content.width() - 60), h);
}

void ShareAuthViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("ShareSettingViewLanguage4"));
  ShareScreenParts::paintWhite(this);

  saveButton_ = ShareScreenParts::rightBarButton(
      this, platform::Strings::get("ShareSettingViewLanguage2"), [this] { clickSaveButton(); });

  for (const QString& word : SharePermission::all())
    dataSource_.push_back({word, shareSetModel_->checkPerIsExistWithPer(word)});

  tableView_ = ShareScreenParts::plainTable<ShareAuthTableViewCell>(this, this);
  tableView_->setSectionHeaderHeight(0);
  tableView_->setGeometry(rect());
}

void ShareAuthViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (tableView_) tableView_->setGeometry(rect());
}

ui::TableViewCell* ShareAuthViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<ShareAuthTableViewCell*>(
      table->dequeueReusableCell(ShareAuthTableViewCell::getString()));
  const ShareAuthModel& model = dataSource_[size_t(path.section)];
  cell->setTitle(platform::Strings::get(model.authString));
  cell->setAccessoryType(model.selected ? ui::TableViewCell::Accessory::Checkmark
                                        : ui::TableViewCell::Accessory::None);
  return cell;
}

int ShareAuthViewController::heightForFooter(ui::TableView*, int) {
  return ShareScreenParts::kFooterHeight;
}

QWidget* ShareAuthViewController::viewForFooter(ui::TableView*, int) {
  return ShareScreenParts::footerLine(10, Qt::transparent);
}

void ShareAuthViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (path.section <= 0 || size_t(path.section) >= dataSource_.size()) return;
  ShareAuthModel& model = dataSource_[size_t(path.section)];
  model.selected = !model.selected;
  if (auto* cell = table->cellForRow(path))
    cell->setAccessoryType(model.selected ? ui::TableViewCell::Accessory::Checkmark
                                          : ui::TableViewCell::Accessory::None);
  QStringList& words = shareSetModel_->perArr;
  if (model.selected && !shareSetModel_->checkPerIsExistWithPer(model.authString))
    words.append(model.authString);
  else if (!model.selected && shareSetModel_->checkPerIsExistWithPer(model.authString))
    words.removeAll(model.authString);
}

void ShareAuthViewController::clickSaveButton() {
  const QString text = SharePermission::textOf(shareSetModel_->perArr);
  if (shareAuthBlock_) shareAuthBlock_(text);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace sharing

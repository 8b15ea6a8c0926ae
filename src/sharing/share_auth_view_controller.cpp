/*
 * Lets the user tick the permissions of a share, one table section per permission. viewDidLoad()
 * pairs every known permission word with whether the share has it, and cellForRow() draws from
 * that list. A tap updates both the list and the share's perArr at once, so the two stay in step.
 * Saving turns perArr into text, passes it to shareAuthBlock_ and leaves the screen.
 */
#include "sharing/share_auth_view_controller.h"

#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "sharing/share_permission.h"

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
  // In a 44 high, 320 wide row the title is 35 high at y 4 and 260 wide, leaving 40 free on the
  // right.
  const int h = qRound(content.height() * 0.8);
  titleLabel_->setGeometry(20, (content.height() - h) / 2, std::max(0, content.width() - 60), h);
}

void ShareAuthViewController::viewDidLoad() {
  ShareEditorViewController::viewDidLoad();
  setTitle(platform::Strings::get("ShareSettingViewLanguage4"));
  for (const QString& word : SharePermission::all())
    dataSource_.push_back({word, shareSetModel_->checkPerIsExistWithPer(word)});
  layTable<ShareAuthTableViewCell>();
}

ui::TableViewCell* ShareAuthViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<ShareAuthTableViewCell*>(
      table->dequeueReusableCell(ShareAuthTableViewCell::getString()));
  const ShareAuthModel& model = dataSource_[size_t(path.section)];
  // The row shows the translated text, while the model keeps the raw word that perArr is compared
  // with.
  cell->setTitle(platform::Strings::get(model.authString));
  cell->setAccessoryType(model.selected ? ui::TableViewCell::Accessory::Checkmark
                                        : ui::TableViewCell::Accessory::None);
  return cell;
}

void ShareAuthViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  // The first section cannot be toggled and keeps the tick it loaded with; an index past the list
  // is ignored.
  if (path.section <= 0 || size_t(path.section) >= dataSource_.size()) return;
  ShareAuthModel& model = dataSource_[size_t(path.section)];
  model.selected = !model.selected;
  // The table may have no cell for this row; cellForRow() then draws the tick from the model when
  // it builds one.
  if (auto* cell = table->cellForRow(path))
    cell->setAccessoryType(model.selected ? ui::TableViewCell::Accessory::Checkmark
                                          : ui::TableViewCell::Accessory::None);
  QStringList& words = shareSetModel_->perArr;
  // Checking first keeps a word from being added twice, and removeAll() also clears any duplicates
  // the list came with.
  if (model.selected && !shareSetModel_->checkPerIsExistWithPer(model.authString))
    words.append(model.authString);
  else if (!model.selected && shareSetModel_->checkPerIsExistWithPer(model.authString))
    words.removeAll(model.authString);
}

void ShareAuthViewController::clickSaveButton() {
  const QString text = SharePermission::textOf(shareSetModel_->perArr);
  // The block gets the text before the screen is popped, and saving without a block just goes
  // back.
  if (shareAuthBlock_) shareAuthBlock_(text);
  if (auto* nav = navigationController()) nav->popViewController(true);
}

}  // namespace sharing

/*
 * Supplies what the setting editors share: the white background, the save button and the section
 * footers. viewDidLoad makes no table; a derived class calls layTable once its rows are ready, and
 * the save button ends in its clickSaveButton.
 */
#include "sharing/share_editor_view_controller.h"

#include <QResizeEvent>

#include "platform/strings.h"

namespace sharing {

void ShareEditorViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  ShareScreenParts::paintWhite(this);
  saveButton_ = ShareScreenParts::rightBarButton(
      this, platform::Strings::get("ShareSettingViewLanguage2"), [this] { clickSaveButton(); });
}

void ShareEditorViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can come before layTable has run; layTable then takes the current size itself.
  if (tableView_) tableView_->setGeometry(rect());
}

int ShareEditorViewController::heightForFooter(ui::TableView*, int) {
  return ShareScreenParts::kFooterHeight;
}

QWidget* ShareEditorViewController::viewForFooter(ui::TableView*, int) {
  return ShareScreenParts::footerLine(10, Qt::transparent);
}

}  // namespace sharing

/*
 * Turns the device registry into a pick list and passes the tapped device on to the share
 * settings. viewDidLoad makes the screen the table's data source and delegate, and the table then
 * asks back for its sections, cells and footers. A device is a section with a single row, so
 * path.section is the index into dataSource() throughout and the footers draw the lines between
 * devices.
 */
#include "sharing/share_manager_view_controller.h"

#include <QResizeEvent>

#include "devices/global_device_models_manager.h"
#include "platform/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "sharing/share_manager_table_view_cell.h"
#include "sharing/share_screen_parts.h"
#include "sharing/share_setting_view_controller.h"

namespace sharing {

// A flag of its own marks the list as read, so an empty result is not looked up again. The list
// stays fixed afterwards, which keeps section numbers in step with the devices even if the
// registry changes.
const std::vector<devices::DeviceModelPtr>& ShareManagerViewController::dataSource() {
  if (!taken_) {
    taken_ = true;
    for (const auto& device : devices::GlobalDeviceModelsManager::shareManager().deviceModels())
      if (device && !device->isShare) dataSource_.push_back(device);
  }
  return dataSource_;
}

void ShareManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  setTitle(platform::Strings::get("ShareManagerLanguage4"));
  ShareScreenParts::paintWhite(this);
  appIconName_ = QString::fromLatin1(kAppIconName);

  // Comes after appIconName_ is set, because cellForRow reads that name.
  deviceListTableView_ = ShareScreenParts::plainTable<ShareManagerTableViewCell>(this, this);
  deviceListTableView_->setGeometry(rect());
}

void ShareManagerViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize may arrive before viewDidLoad has made the table.
  if (deviceListTableView_) deviceListTableView_->setGeometry(rect());
}

ui::TableViewCell* ShareManagerViewController::cellForRow(ui::TableView* table,
                                                          ui::IndexPath path) {
  // The cast relies on plainTable having registered this cell class under the same identifier.
  auto* cell = static_cast<ShareManagerTableViewCell*>(
      table->dequeueReusableCell(ShareManagerTableViewCell::getString()));
  cell->setTitleName(dataSource()[size_t(path.section)]->name);
  cell->setHeadImage(ui::Image::named(appIconName_));
  return cell;
}

int ShareManagerViewController::heightForFooter(ui::TableView*, int) {
  return ShareScreenParts::kFooterHeight;
}

QWidget* ShareManagerViewController::viewForFooter(ui::TableView*, int) {
  return ShareScreenParts::footerLine(10, Qt::transparent);
}

void ShareManagerViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  if (path.section < 0 || size_t(path.section) >= dataSource().size()) return;
  const auto& device = dataSource()[size_t(path.section)];
  auto settings = std::make_shared<ShareSettingViewController>();
  settings->setDevModel(device);
  settings->setIsModify(false);
  settings->setTitleName(device->name);
  if (auto* nav = navigationController()) nav->pushViewController(settings, true);
}

}  // namespace sharing

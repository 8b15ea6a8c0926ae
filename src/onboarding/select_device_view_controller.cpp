/*
 * Shows the device kinds as a table with one section per kind and leads to the matching set-up
 * screen. The section number ties everything together: it indexes dataSource() for the icon and
 * title, and deviceTypeForSection() for the kind. A tap stores the choice in the shared registry
 * and then pushes the next screen.
 */
#include "onboarding/select_device_view_controller.h"

#include "devices/global_device_models_manager.h"
#include "onboarding/ble_first_config_view_controller.h"
#include "onboarding/first_config_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"

namespace onboarding {

SelectDeviceViewController::SelectDeviceViewController() = default;

void SelectDeviceViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("DeviceViewLanguage46"));
  // This first call of the accessor creates the table, which is why the next line can use the
  // member directly.
  selTableView()->registerCell(SelTableViewCell::getString(), [] { return new SelTableViewCell; });
  selTableView_->setGeometry(rect());
}

void SelectDeviceViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad() has created the table.
  if (selTableView_) selTableView_->setGeometry(rect());
}

// Created on first use with this view as its Qt parent, which then deletes it; the raw pointer is
// not an owner.
ui::TableView* SelectDeviceViewController::selTableView() {
  if (!selTableView_) {
    selTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
    selTableView_->setBackgroundColor(Qt::transparent);
    selTableView_->setSeparatorsShown(false);
    selTableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selTableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    selTableView_->setDataSource(this);
    selTableView_->setDelegate(this);
  }
  return selTableView_;
}

// Filled on first use and then kept, so the titles are looked up once. The order must match
// deviceTypeForSection(): entry 0 is the lock, entry 3 the Bluetooth camera.
const std::vector<SelDeviceModel>& SelectDeviceViewController::dataSource() {
  if (dataSource_.empty()) {
    const char* titles[] = {"DeviceViewLanguage44", "DeviceViewLanguage43", "DeviceViewLanguage45",
                            "DeviceViewLanguage48"};
    const char* icons[] = {"Lock_logo", "doorBell_logo", "IPC_logo", "ble_IPC"};
    for (int i = 0; i < 4; ++i)
      dataSource_.push_back({icons[i], platform::Strings::get(titles[i])});
  }
  return dataSource_;
}

// Must follow the order of dataSource(). A new kind needs a case here, an entry in both arrays
// there and a higher loop bound.
DeviceType SelectDeviceViewController::deviceTypeForSection(int section) {
  switch (section) {
    case 0:
      return DeviceTypeLock;
    case 1:
      return DeviceTypeDoorBell;
    case 2:
      return DeviceTypeIPC;
    case 3:
      return DeviceTypeBleIPC;
    default:
      return DeviceTypeNone;
  }
}

// Each kind has a section of its own with a single row, so the 20-high headers form the gaps
// between the cards.
int SelectDeviceViewController::numberOfSections(ui::TableView*) {
  return int(dataSource().size());
}

ui::TableViewCell* SelectDeviceViewController::cellForRow(ui::TableView* table,
                                                          ui::IndexPath path) {
  // The cast relies on viewDidLoad() having registered SelTableViewCell under this same
  // identifier.
  auto* cell =
      static_cast<SelTableViewCell*>(table->dequeueReusableCell(SelTableViewCell::getString()));
  cell->setBackgroundColor(Qt::transparent);
  if (path.section >= 0 && path.section < int(dataSource().size()))
    cell->refreshUIWithModel(dataSource()[size_t(path.section)]);
  return cell;
}

void SelectDeviceViewController::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  const DeviceType type = deviceTypeForSection(path.section);
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  // The registry is filled before the next screen is created, so the choice is already in place
  // when that screen is built and shown.
  registry.setSelectedDeviceType(type);
  if (path.section >= 0 && path.section < int(dataSource().size()))
    registry.setSelectedDeviceTypeName(dataSource()[size_t(path.section)].title);
  std::shared_ptr<ui::ViewController> next;
  if (type == DeviceTypeBleIPC) {
    // The Bluetooth set-up comes with its own screens.
    auto first = std::make_shared<BLEFirstConfigViewController>();
    first->setIsAddDevice(true);
    next = first;
  } else {
    // The other kinds share this screen. No device model is given, since a new device is being
    // added rather than a known one moved.
    auto first = std::make_shared<FirstConfigViewController>();
    first->setIsAddDevice(true);
    first->setDeviceModel(nullptr);
    next = first;
  }
  // Without a navigation controller nothing opens and the new screen is released on return, though
  // the choice stays recorded.
  if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace onboarding

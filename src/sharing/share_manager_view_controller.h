#pragma once

#include <vector>

#include "devices/device_model.h"
#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace sharing {

// The first step of a new share: the user's own devices (locks included, none shared with the
// user), as the registry held them when the picker opened. A tap opens the share settings for
// that device.
class ShareManagerViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  Q_OBJECT

 public:
  // The application's own icon, which every row shows.
  static constexpr const char* kAppIconName = "loginLogo";

  const std::vector<devices::DeviceModelPtr>& dataSource();
  QString appIconName() const { return appIconName_; }
  ui::TableView* deviceListTableView() const { return deviceListTableView_; }

  int numberOfSections(ui::TableView*) override { return int(dataSource().size()); }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 60; }
  int heightForHeader(ui::TableView*, int) override { return 0; }
  int heightForFooter(ui::TableView*, int) override;
  QWidget* viewForFooter(ui::TableView*, int) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<devices::DeviceModelPtr> dataSource_;
  bool taken_ = false;
  QString appIconName_;
  ui::TableView* deviceListTableView_ = nullptr;
};

}  // namespace sharing

#pragma once

#include <vector>

#include "onboarding/device_type.h"
#include "onboarding/sel_table_view_cell.h"
#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace onboarding {

// The first step of adding a device: one card per kind. A tap records the kind and its title
// in the registry and opens the kind's first set-up screen.
class SelectDeviceViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  Q_OBJECT
 public:
  SelectDeviceViewController();

  ui::TableView* selTableView();
  const std::vector<SelDeviceModel>& dataSource();
  // The kind a section stands for; 0 outside the four.
  static DeviceType deviceTypeForSection(int section);

  int numberOfSections(ui::TableView*) override;
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 80; }
  int heightForHeader(ui::TableView*, int) override { return 20; }
  int heightForFooter(ui::TableView*, int) override { return 0; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::TableView* selTableView_ = nullptr;
  std::vector<SelDeviceModel> dataSource_;
};

}  // namespace onboarding

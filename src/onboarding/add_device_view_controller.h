#pragma once

#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace onboarding {

// A menu of two ways to add a device: scanning a QR code, or setting up its Wi-Fi. A tapped
// entry stays dead until the menu shows again, so a double tap pushes one screen.
class AddDeviceViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
  Q_OBJECT
 public:
  AddDeviceViewController();

  ui::TableView* addTableView() const { return addTableView_; }
  void clickBackButton();

  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  int heightForHeader(ui::TableView*, int) override { return 20; }
  int heightForFooter(ui::TableView*, int) override { return 0; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::TableView* addTableView_ = nullptr;
};

}  // namespace onboarding

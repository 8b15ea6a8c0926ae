// The UI foundation's pictures: the base screen and the common widgets.
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "screen_registry.h"
#include "ui_foundation/base_view_controller.h"

namespace {

// A settings-like list on the base screen, to show rows, accessories and a switch.
class SampleList : public BaseViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate {
 protected:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    table_ = new ui::TableView(ui::TableView::TableStyle::Grouped, this);
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  void resizeEvent(QResizeEvent*) override {
    if (table_) table_->setGeometry(rect());
    if (table_) table_->reloadData();
  }
  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int section) override { return section == 0 ? 3 : 2; }
  ui::TableViewCell* cellForRow(ui::TableView*, ui::IndexPath p) override {
    static const char* titles[2][3] = {{"Device name", "Time zone", "Alarm push"},
                                       {"Firmware version", "Delete device"}};
    static const char* details[2][3] = {{"Front door", "Europe/Berlin", ""}, {"2.4.1", ""}};
    auto* cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Value1);
    cell->textLabel()->setText(titles[p.section][p.row]);
    if (*details[p.section][p.row]) cell->detailTextLabel()->setText(details[p.section][p.row]);
    if (p.section == 0 && p.row == 2) {
      auto* toggle = new ui::Switch;
      toggle->setOn(true);
      cell->setAccessoryView(toggle);
    } else if (!(p.section == 1 && p.row == 1)) {
      cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
    } else {
      cell->textLabel()->setTextColor(ui::Style::danger());
    }
    return cell;
  }

 private:
  ui::TableView* table_ = nullptr;
};

screens::Registrar baseScreen("ui_base_screen", [](screens::Stage& stage) {
  auto screen = std::make_shared<BaseViewController>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Device settings");
});

screens::Registrar baseScreenList("ui_base_screen_list", [](screens::Stage& stage) {
  auto screen = std::make_shared<SampleList>();
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  screen->setTitle("Front door");
});

}  // namespace

#pragma once

#include <functional>
#include <vector>

#include "devices/device_model.h"
#include "platform/ui/table_view.h"
#include "settings/time_zone_list.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class TextField;
}

namespace settings {

// The searchable zone list. A tap writes the zone into the shared record, tells the opener
// and closes; nothing is sent from here.
class TimeZoneSelectedViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  Q_OBJECT

 public:
  // Runs a search off main; tests replace it to finish searches in the order they choose.
  using SearchRunner = std::function<void(std::function<void()>)>;
  static constexpr int kSearchBarHeight = 44;

  explicit TimeZoneSelectedViewController(SearchRunner runner = {});

  void setDevModel(const devices::DeviceModelPtr& model) { devModel_ = model; }
  void setSelectedBlock(std::function<void()> block) { selectedBlock_ = std::move(block); }

  void getLocalDataSource();
  void searchBarTextDidChange(const QString& text);
  void searchBarSearchButtonClicked();
  void startSearchWithString(const QString& text);
  // The keyboard is coming up with these bounds: the table ends above it, and stays so.
  void keyBoardWillShow(const QRect& keyboardBounds);

  bool isSearch() const { return isSearch_; }
  // What the table shows.
  const std::vector<TimeZoneEntry>& shownList() const {
    return isSearch_ ? resultDataSource_ : timeZoneArr_;
  }
  ui::TableView* searchTableView() const { return searchTableView_; }
  ui::TextField* searchBar() const { return searchBar_; }

  // TableViewDataSource, TableViewDelegate
  int numberOfRows(ui::TableView*, int) override { return int(shownList().size()); }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return 50; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void publish(quint64 generation, std::vector<TimeZoneEntry> found);
  void layoutTable();

  SearchRunner runner_;
  bool isSearch_ = false;
  devices::DeviceModelPtr devModel_;
  std::function<void()> selectedBlock_;
  ui::TableView* searchTableView_ = nullptr;
  ui::TextField* searchBar_ = nullptr;
  std::vector<TimeZoneEntry> resultDataSource_;
  std::vector<TimeZoneEntry> timeZoneArr_;
  int keyboardHeight_ = 0;
  quint64 searchGeneration_ = 0;  // the newest search; older ones publish nothing
};

}  // namespace settings

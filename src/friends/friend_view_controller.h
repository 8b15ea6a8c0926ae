#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/table_view.h"
#include "ui_foundation/base_view_controller.h"

namespace friends {

// One section of the folding list: its row count and whether it is open.
struct Node {
  int32_t numberLines = 0;
  bool flag = false;
};

// Whether a header tap scrolls: decided before the section changes, from whether it is open,
// where its first row's cell is (none when off screen) and the table's content offset.
bool foldingScrolls(bool open, std::optional<int> firstRowY, int contentOffsetY);

// A list of twenty made-up sections that fold open and shut by their header buttons; its add
// button presents the add-friend form. Nothing opens it.
class FriendViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kSections = 20;
  static constexpr int kRowHeight = 44;
  static constexpr int kOpenScroll = 88;

  // `random` gives uniform 32-bit values for the row counts.
  explicit FriendViewController(std::function<uint32_t()> random = {});

  void setTitleName(const QString& name) { titleName_ = name; }
  void clickRightButton();
  // The header button with this tag (section + 1) was tapped.
  void clickTitileButton(int tag);

  const std::vector<Node>& friendDataSource();
  ui::TableView* friendTableView() const { return friendTableView_; }

  int numberOfSections(ui::TableView*) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath path) override;
  int heightForHeader(ui::TableView*, int) override { return kRowHeight; }
  QWidget* viewForHeader(ui::TableView*, int section) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<uint32_t()> random_;
  QString titleName_;
  ui::TableView* friendTableView_ = nullptr;
  std::vector<Node> friendDataSource_;
};

}  // namespace friends

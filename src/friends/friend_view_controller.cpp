/*
 * Drives a sectioned table in which each section keeps its rows at all times and is shut by giving
 * them zero height. The Node vector is the shared state: the table's callbacks read counts and
 * flags from it, and a header tap flips one flag and reloads the table. A tap runs from the
 * header's button through its tag to the toggle, which reads the table's geometry before anything
 * changes, because the scroll decision depends on the old layout.
 */
#include "friend_view_controller.h"

#include <QRandomGenerator>

#include "add_friend_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"

namespace friends {

// A missing row position means the first row has no cell, which scrolls whatever the state. With
// offset 100, a row at 100 gives 100 + 44 - 100 = 44 and scrolls if open; a row at 144 gives 0 and
// stays.
bool foldingScrolls(bool open, std::optional<int> firstRowY, int contentOffsetY) {
  if (!firstRowY) return true;
  return open && contentOffsetY + FriendViewController::kRowHeight - *firstRowY > 0;
}

// An empty function falls back to Qt's global generator, so random_ can be called either way.
FriendViewController::FriendViewController(std::function<uint32_t()> random)
    : random_(random ? std::move(random) : [] { return QRandomGenerator::global()->generate(); }) {}

// Filled on the first call and not resized afterwards, so returned references stay valid while the
// screen lives. The remainder 0 to 6 plus 3 gives 3 to 9 rows, so row 0 exists in each section.
const std::vector<Node>& FriendViewController::friendDataSource() {
  if (friendDataSource_.empty()) {
    for (int i = 0; i < kSections; ++i)
      friendDataSource_.push_back({int32_t(random_() % 7 + 3), false});
  }
  return friendDataSource_;
}

void FriendViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(titleName_);
  friendTableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  friendTableView_->setBackgroundColor(Qt::white);
  friendTableView_->setSeparatorsShown(false);
  friendTableView_->registerCell("mycell", [] {
    return new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, "mycell");
  });
  friendTableView_->setDataSource(this);
  friendTableView_->setDelegate(this);
  auto* add = new ui::Button;
  add->setBackgroundColor(Qt::transparent);
  add->setBackgroundImage(ui::Image::named("add"));
  add->resize(30, 30);
  connect(add, &QAbstractButton::clicked, this, [this] { clickRightButton(); });
  navigationItem()->setRightBarButtonItem(add);
  friendTableView_->setGeometry(rect());
}

void FriendViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the table.
  if (friendTableView_) friendTableView_->setGeometry(rect());
}

void FriendViewController::clickRightButton() {
  presentViewController(std::make_shared<AddFriendViewController>(), true);
}

void FriendViewController::clickTitileButton(int tag) {
  const int section = tag - 1;
  // Besides checking the range, this call fills the vector, which the direct index below relies
  // on.
  if (section < 0 || section >= int(friendDataSource().size())) return;
  Node& node = friendDataSource_[size_t(section)];
  const ui::TableViewCell* first = friendTableView_->cellForRow({section, 0});
  const std::optional<int> firstY =
      first ? std::optional<int>(friendTableView_->rectForRow({section, 0}).y()) : std::nullopt;
  const int offsetY = friendTableView_->contentOffset().y();
  // Uses the flag as it was before the tap: a shut section scrolls only when its first row has no
  // cell.
  const bool scroll = foldingScrolls(node.flag, firstY, offsetY);
  node.flag = !node.flag;
  // The table's row reload keeps row heights, so folding reloads the whole table.
  if (node.flag) {
    // Opening reloads first, so the new row heights count when the offset moves 88, two rows,
    // beyond where it stood before the reload.
    friendTableView_->reloadData();
    if (scroll) friendTableView_->setContentOffset({0, offsetY + kOpenScroll}, true);
  } else {
    // Closing scrolls first, while the rows still have their height, then folds them.
    if (scroll)
      friendTableView_->scrollToRow({section, 0}, ui::TableView::ScrollPosition::Top, false);
    friendTableView_->reloadData();
  }
}

int FriendViewController::numberOfSections(ui::TableView*) {
  return int(friendDataSource().size());
}

int FriendViewController::numberOfRows(ui::TableView*, int section) {
  return friendDataSource()[size_t(section)].numberLines;
}

int FriendViewController::heightForRow(ui::TableView*, ui::IndexPath path) {
  return friendDataSource()[size_t(path.section)].flag ? kRowHeight : 0;
}

ui::TableViewCell* FriendViewController::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = table->dequeueReusableCell("mycell");
  cell->setBackgroundColor(Qt::white);
  // Cells are reused, so the text is set on each request; the first arg fills the lower-numbered
  // marker with the section.
  cell->textLabel()->setText(
      platform::Strings::get("FriendSampleRow").arg(path.section).arg(path.row));
  return cell;
}

// The line and button are children of the header and are deleted with it. The line takes 1 point
// and the button 43, which together fill kRowHeight.
QWidget* FriendViewController::viewForHeader(ui::TableView*, int section) {
  auto* header = new ui::View;
  header->setBackgroundColor(Qt::white);
  header->resize(width(), kRowHeight);
  auto* line = new ui::View(header);
  line->setBackgroundColor(Qt::lightGray);
  line->setGeometry(0, 0, width(), 1);
  auto* button = new ui::Button(header);
  button->setBackgroundColor(Qt::white);
  button->setTitle(QStringLiteral("section:%1").arg(section));
  button->setTitleColor(Qt::black);
  button->setProperty("tag", section + 1);
  button->setGeometry(0, 1, width(), kRowHeight - 1);
  connect(button, &QAbstractButton::clicked, this,
          [this, section] { clickTitileButton(section + 1); });
  return header;
}

}  // namespace friends

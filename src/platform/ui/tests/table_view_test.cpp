#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QScroller>
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"

namespace {

// Two sections of 200 rows; odd rows are taller. Each row carries a button.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
  int made = 0;
  int taps = 0;
  std::vector<ui::IndexPath> selected;
  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int) override { return 200; }
  int heightForRow(ui::TableView*, ui::IndexPath p) override { return p.row % 2 ? 60 : 44; }
  int heightForHeader(ui::TableView*, int) override { return 30; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath p) override {
    auto* cell = table->dequeueReusableCell("row");
    if (!cell) {
      ++made;
      cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, "row");
      auto* button = new ui::Button(cell->contentView());
      button->setObjectName("button");
      button->setGeometry(250, 5, 80, 30);
      QObject::connect(button, &ui::Button::clicked, [this] { ++taps; });
    }
    cell->textLabel()->setText(QString("%1.%2").arg(p.section).arg(p.row));
    return cell;
  }
  void didSelectRow(ui::TableView*, ui::IndexPath p) override { selected.push_back(p); }
};

class Table : public ::testing::Test {
 protected:
  void SetUp() override {
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(375, 600);
    table.show();
    table.reloadData();
  }
  Rows rows;
  ui::TableView table;
};

TEST_F(Table, RowsHaveExactHeightsAndPositions) {
  EXPECT_EQ(table.rectForRow({0, 0}), QRect(0, 30, 375, 44));
  EXPECT_EQ(table.rectForRow({0, 1}), QRect(0, 74, 375, 60));
  // Second section: header 30 + 100 × 44 + 100 × 60 + own header 30.
  EXPECT_EQ(table.rectForRow({1, 0}).top(), 30 + 100 * 44 + 100 * 60 + 30);
  EXPECT_EQ(table.contentSize().height(), 2 * (30 + 100 * 44 + 100 * 60));
  auto* cell = table.cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->geometry(), table.rectForRow({0, 1}));
  EXPECT_EQ(cell->textLabel()->text(), "0.1");
}

TEST_F(Table, ScrollingReusesRowsInsteadOfMakingNewOnes) {
  const int onScreen = rows.made;
  EXPECT_LT(onScreen, 20);
  for (int y = 0; y < table.contentSize().height(); y += 250) {
    table.setContentOffset({0, y});
  }
  EXPECT_LE(rows.made, onScreen + 6);
  table.scrollToRow({1, 199}, ui::TableView::ScrollPosition::Bottom, false);
  auto* last = table.cellForRow({1, 199});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->textLabel()->text(), "1.199");
  EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
}

TEST_F(Table, ATapSelectsTheRowAndAButtonInARowReactsAtOnce) {
  auto* cell = table.cellForRow({0, 2});
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 20));
  ASSERT_EQ(rows.selected.size(), 1u);
  EXPECT_EQ(rows.selected[0], (ui::IndexPath{0, 2}));

  auto* button = cell->findChild<ui::Button*>("button");
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
  // The scroller hands the press on in the next turn of the loop, without a delay.
  EXPECT_TRUE(platform::testing::waitUntil([&] { return button->isDown(); }, 5000));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(rows.taps, 1);
  EXPECT_EQ(rows.selected.size(), 1u) << "the button's tap is not a row tap";
}

// Drags a finger up from the button of row 3.
void dragUpFromAButton(ui::TableView& table) {
  auto* cell = table.cellForRow({0, 3});
  auto* button = cell->findChild<ui::Button*>("button");
  QWidget* window = table.window();
  QPoint at = button->mapTo(window, QPoint(10, 10));
  // Input arrives over time, as from a finger: the loop runs between the events.
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  platform::testing::fingerPause(16);
  for (int i = 0; i < 20; ++i) {
    at.ry() -= 10;
    QTest::mouseMove(window, at, 16);
    platform::testing::fingerPause(16);
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, at, 16);
}

TEST_F(Table, ADragThatStartsOnAButtonScrollsAndDoesNotTapIt) {
  dragUpFromAButton(table);
  EXPECT_TRUE(platform::testing::waitUntil([&] { return table.contentOffset().y() > 50; }, 5000))
      << table.contentOffset().y();
  // The scroller hands a press on in the next turn of the loop; many turns pass here.
  platform::testing::quietFor(100);
  EXPECT_EQ(rows.taps, 0);
  EXPECT_TRUE(rows.selected.empty());
}

// A table that leaves drags starting on a button to the button.
class ButtonsKeepTheirTouches : public ui::TableView {
 public:
  bool touchesShouldCancelInContentView(QWidget* view) override {
    return !qobject_cast<QAbstractButton*>(view);
  }
};

TEST(TableHook, ADragFromAButtonTheTableLeavesAloneDoesNotScroll) {
  Rows rows;
  ButtonsKeepTheirTouches table;
  table.setDataSource(&rows);
  table.setDelegate(&rows);
  table.resize(375, 600);
  table.show();
  table.reloadData();
  dragUpFromAButton(table);
  // At rest, whatever the scroller took of the drag has moved the content.
  ASSERT_TRUE(platform::testing::waitUntil(
      [&] { return QScroller::scroller(table.viewport())->state() == QScroller::Inactive; }));
  EXPECT_EQ(table.contentOffset().y(), 0);
}

}  // namespace

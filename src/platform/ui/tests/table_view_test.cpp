/*
 * Checks a table view from the outside: where rows lie, how cells are reused, and how taps, drags,
 * touches and menu requests reach the rows, their buttons and their sliding actions. A fixture
 * template owns a source object, which serves as both data source and delegate, and a shown table
 * of 375 by 600. The tests send synthetic input to the table, then read what the source recorded
 * and where the cells stand. Scrolling and sliding go on after the input ends, so many results are
 * polled for with a time limit instead of being read at once.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScroller>
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace {

// Two sections of 200 rows; odd rows are taller. Each row carries a button.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
  // Counts cells built from scratch. A cell the table hands back for reuse leaves it unchanged, so
  // the reuse test can read it as the size of the pool.
  int made = 0;
  int taps = 0;
  std::vector<ui::IndexPath> selected;
  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int) override { return 200; }
  // Alternating heights make a position depend on the rows above it: a table that assumed the
  // average, 52, would put row 1 at 82 instead of 74.
  int heightForRow(ui::TableView*, ui::IndexPath p) override { return p.row % 2 ? 60 : 44; }
  int heightForHeader(ui::TableView*, int) override { return 30; }
  // Builds a cell only when the table has none to reuse. The button and its connection are made in
  // that branch alone, so a reused cell keeps one button and a click counts once. The text is set
  // on both paths, because a reused cell may still show its former row.
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath p) override {
    auto* cell = table->dequeueReusableCell("row");
    if (!cell) {
      ++made;
      cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, "row");
      auto* button = new ui::Button(cell->contentView());
      button->setObjectName("button");
      // Covers x 250 to 329 of the content view, which leaves the left part of the row free for
      // taps on the row itself.
      button->setGeometry(250, 5, 80, 30);
      QObject::connect(button, &ui::Button::clicked, [this] { ++taps; });
    }
    cell->textLabel()->setText(QString("%1.%2").arg(p.section).arg(p.row));
    return cell;
  }
  void didSelectRow(ui::TableView*, ui::IndexPath p) override { selected.push_back(p); }
};

// A shown table, phone-wide, fed and steered by `Source`.
template <class Source>
class ShownTable : public ::testing::Test {
 protected:
  // Source, delegate and size are in place before the reload, so a test starts with rows already
  // laid out for 375 by 600.
  void SetUp() override {
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(375, 600);
    table.show();
    table.reloadData();
  }
  // Declared before the table and therefore destroyed after it: the table is given plain pointers
  // to this object.
  Source rows;
  ui::TableView table;
};

class Table : public ShownTable<Rows> {};

TEST_F(Table, RowsHaveExactHeightsAndPositions) {
  EXPECT_EQ(table.rectForRow({0, 0}), QRect(0, 30, 375, 44));
  EXPECT_EQ(table.rectForRow({0, 1}), QRect(0, 74, 375, 60));
  // Second section: header 30 + 100 × 44 + 100 × 60 + own header 30.
  EXPECT_EQ(table.rectForRow({1, 0}).top(), 30 + 100 * 44 + 100 * 60 + 30);
  // One section is 30 + 4400 + 6000 = 10430 high, two make 20860. Rows that have not been on
  // screen count as well.
  EXPECT_EQ(table.contentSize().height(), 2 * (30 + 100 * 44 + 100 * 60));
  auto* cell = table.cellForRow({0, 1});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->geometry(), table.rectForRow({0, 1}));
  EXPECT_EQ(cell->textLabel()->text(), "0.1");
}

TEST_F(Table, ScrollingReusesRowsInsteadOfMakingNewOnes) {
  // The reload in SetUp has made these cells. Rows average 52 in height, so about 11 fit into 600,
  // far fewer than the 400 that exist.
  const int onScreen = rows.made;
  EXPECT_LT(onScreen, 20);
  // Steps of 250 are shorter than the 600 high view, so successive stops overlap and no row is
  // jumped over on the way down.
  for (int y = 0; y < table.contentSize().height(); y += 250) {
    table.setContentOffset({0, y});
  }
  // The slack allows for the number of visible rows changing with the offset, as headers and rows
  // of 44 and 60 are cut differently at the edges.
  EXPECT_LE(rows.made, onScreen + 6);
  table.scrollToRow({1, 199}, ui::TableView::ScrollPosition::Bottom, false);
  auto* last = table.cellForRow({1, 199});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->textLabel()->text(), "1.199");
  // Asking for a row that is off screen gives null; it must not build a cell.
  EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
}

TEST_F(Table, ATapSelectsTheRowAndAButtonInARowReactsAtOnce) {
  auto* cell = table.cellForRow({0, 2});
  ASSERT_NE(cell, nullptr);
  // The point lies left of the button, which starts at x 250, so this click belongs to the row.
  QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 20));
  ASSERT_EQ(rows.selected.size(), 1u);
  EXPECT_EQ(rows.selected[0], (ui::IndexPath{0, 2}));

  auto* button = cell->findChild<ui::Button*>("button");
  // Press and release are sent separately so that the down state can be observed in between; a
  // complete click would be over before the wait could see it.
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
  // Worked out once, in window coordinates: the button moves away as the content scrolls, but the
  // finger's path must not follow it.
  QPoint at = button->mapTo(window, QPoint(10, 10));
  // Input arrives over time, as from a finger: the loop runs between the events.
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  platform::testing::fingerPause(16);
  // Twenty steps of 10 move the finger up by 200, well beyond the 50 that the scroll test asks
  // for.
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
  // The cast gives null for anything that is not a button, so the answer is false for buttons and
  // true for other views.
  bool touchesShouldCancelInContentView(QWidget* view) override {
    return !qobject_cast<QAbstractButton*>(view);
  }
};

// The fixture holds a plain ui::TableView, so its setup is repeated here for the subclass. The
// source is again declared first, to outlive the table.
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

// Twenty rows; even rows offer "Delete" (red) at the edge and "Rename" beside it, odd rows none.
struct ActionRows : ui::TableViewDataSource, ui::TableViewDelegate {
  std::vector<std::pair<QString, ui::IndexPath>> acted;
  std::vector<ui::IndexPath> selected;
  // Variable because the reload test shrinks the table while a row is open.
  int rows = 20;
  int numberOfRows(ui::TableView*, int) override { return rows; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath p) override {
    auto* cell = table->dequeueReusableCell("row");
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, "row");
    cell->textLabel()->setText(QString::number(p.row));
    return cell;
  }
  void didSelectRow(ui::TableView*, ui::IndexPath p) override { selected.push_back(p); }
  QList<ui::RowAction> trailingActionsForRow(ui::TableView*, ui::IndexPath p) override {
    if (p.row % 2) return {};
    // Makes the handler for one action. The inner lambda outlives this call, so it keeps its own
    // copy of `what`; `this` is kept as a pointer, so the source has to outlive the actions it
    // gave out.
    auto record = [this](const QString& what) {
      return [this, what](ui::IndexPath at) { acted.emplace_back(what, at); };
    };
    return {{"Delete", ui::RowAction::Style::Destructive, record("delete")},
            {"Rename", ui::RowAction::Style::Default, record("rename")}};
  }
};

class RowActions : public ShownTable<ActionRows> {
 protected:
  // Asked of the table at each call, so the helpers still hit the right window after a test has
  // moved the table into another one.
  QWidget* window() { return table.window(); }
  // Takes x in the viewport and the middle of the row, and returns a point in window coordinates.
  // The tests call it with the content at offset 0.
  QPoint rowPoint(int row, int x) {
    return table.viewport()->mapTo(window(), QPoint(x, table.rectForRow({0, row}).center().y()));
  }
  // A finger drag from (x, row's middle) by `by`, in steps, over time.
  void drag(int row, int x, QPoint by, int steps = 10) {
    QPoint at = rowPoint(row, x);
    const QPoint end = at + by;
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
    platform::testing::fingerPause(16);
    for (int i = 1; i <= steps; ++i) {
      // Each point is computed from the start, so rounding does not add up. For -200 in 10 steps,
      // step 3 is at -200 * 3 / 10 = -60, and the last step lands exactly on `end`.
      QTest::mouseMove(window(), at + (end - at) * i / steps, 16);
      platform::testing::fingerPause(16);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, end, 16);
  }
  // Looks the cell up anew at each poll, since the table may have none for the row at that moment;
  // a missing cell counts as not settled. A closed row rests at x 0, an open one at a negative x.
  bool settledAt(int row, int x) {
    return platform::testing::waitUntil(
        [&] {
          auto* cell = table.cellForRow({0, row});
          return cell && cell->x() == x;
        },
        5000);
  }
  // Hidden buttons are found too, so an empty list means the buttons are gone, not merely out of
  // sight.
  QList<ui::Button*> buttons() { return table.findChildren<ui::Button*>("rowAction"); }
  // Skips hidden buttons, so one that is no longer shown cannot be taken for the open row's.
  // Returns null if no visible button has the title.
  ui::Button* button(const QString& title) {
    for (auto* b : buttons()) {
      if (b->isVisible() && b->title() == title) return b;
    }
    return nullptr;
  }
};

TEST_F(RowActions, ALeftwardDragOpensTheRowOverItsButtonsFirstAtTheEdge) {
  drag(2, 300, {-200, 0});
  ASSERT_EQ(table.indexPathForOpenRow(), (ui::IndexPath{0, 2}));
  auto* del = button("Delete");
  auto* rename = button("Rename");
  ASSERT_TRUE(del && rename);
  const QRect row = table.rectForRow({0, 2});
  // Checked without waiting: the buttons have to be at their final place once the finger lifts,
  // even if the row above them is still sliding.
  EXPECT_EQ(del->geometry().right(), row.right());
  // QRect::right() is left + width - 1, so of two touching buttons one ends at, say, 299 and the
  // other starts at 300.
  EXPECT_EQ(rename->geometry().right() + 1, del->geometry().left());
  EXPECT_EQ(del->height(), row.height());
  EXPECT_EQ(del->backgroundColor(), ui::Style::danger());
  EXPECT_TRUE(settledAt(2, -(del->width() + rename->width())));
  EXPECT_TRUE(rows.selected.empty()) << "a slide is not a tap";
  EXPECT_EQ(table.contentOffset().y(), 0) << "nor a scroll";
}

TEST_F(RowActions, OnlyAButtonClickActsWithTheRowsIndexPath) {
  drag(4, 300, {-200, 0});
  ASSERT_TRUE(table.indexPathForOpenRow());
  EXPECT_TRUE(rows.acted.empty()) << "no full-swipe commit";
  QTest::mouseClick(window(), Qt::LeftButton, {},
                    button("Rename")->mapTo(window(), QPoint(10, 10)));
  ASSERT_EQ(rows.acted.size(), 1u);
  EXPECT_EQ(rows.acted[0], (std::pair<QString, ui::IndexPath>("rename", {0, 4})));
  // Nothing in the test closes the row after the click; acting on it has to do so.
  EXPECT_TRUE(settledAt(4, 0));
  EXPECT_FALSE(table.indexPathForOpenRow());
}

TEST_F(RowActions, ADragThatIsNotASlideLeavesTheRowWhereItIs) {
  struct Case {
    const char* what;
    int row;
    QPoint by;
    int steps;
    bool scrolls;
    int x;
  };
  // In the last case a step goes 6 left and 20 up, so the vertical part leads from the first move
  // and the table scrolls although row 2 has actions. The rightward case starts at x 200 to end at
  // 320, inside the 375 wide table.
  const Case cases[] = {
      {"released before half the buttons' width", 2, {-40, 0}, 4, false, 300},
      {"rightward", 2, {120, 0}, 10, false, 200},
      {"a row without actions", 3, {-200, 0}, 10, false, 300},
      {"down before sideways", 2, {-60, -200}, 10, true, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table.setContentOffset({0, 0});
    drag(c.row, c.x, c.by, c.steps);
    EXPECT_FALSE(table.indexPathForOpenRow());
    EXPECT_TRUE(settledAt(c.row, 0));
    if (c.scrolls) {
      EXPECT_TRUE(platform::testing::waitUntil([&] { return table.contentOffset().y() > 50; }));
    }
    // Content still in motion would shift under the next case's drag, so a case ends only when the
    // scroller rests.
    ASSERT_TRUE(platform::testing::waitUntil(
        [&] { return QScroller::scroller(table.viewport())->state() == QScroller::Inactive; }));
  }
  EXPECT_TRUE(rows.acted.empty());
}

TEST_F(RowActions, OneRowOpenAndAClickOrDragElsewhereOnlyClosesIt) {
  drag(2, 300, {-200, 0});
  drag(6, 300, {-200, 0});
  EXPECT_FALSE(table.indexPathForOpenRow()) << "the second slide only closed the first row";
  EXPECT_TRUE(settledAt(2, 0));
  EXPECT_TRUE(settledAt(6, 0));
  drag(6, 300, {-200, 0});
  EXPECT_EQ(table.indexPathForOpenRow(), (ui::IndexPath{0, 6}));
  // This click is used up by closing row 6. The same click further down, with no row open, selects
  // row 10.
  QTest::mouseClick(window(), Qt::LeftButton, {}, rowPoint(10, 40));
  EXPECT_FALSE(table.indexPathForOpenRow());
  EXPECT_TRUE(settledAt(6, 0));
  EXPECT_TRUE(rows.selected.empty()) << "the closing click does nothing more";
  EXPECT_EQ(table.contentOffset().y(), 0);
  QTest::mouseClick(window(), Qt::LeftButton, {}, rowPoint(10, 40));
  EXPECT_EQ(rows.selected.size(), 1u);
}

TEST_F(RowActions, AScrollOrTheEndOfEditingClosesTheOpenRow) {
  ui::Window window;
  // endEditing() is called on a ui::Window, so the table is moved into one. Qt hides a widget
  // whose parent changes, hence the second show() of the table.
  table.setParent(&window);
  table.setGeometry(0, 0, 375, 600);
  window.show();
  table.show();
  const std::function<void()> closers[] = {
      [&] {
        table.setContentOffset({0, 30});
      },
      [&] { window.endEditing(); },
  };
  for (const auto& closeIt : closers) {
    // The scrolling closer leaves the content at 30; the next pass has to open its row from the
    // top again.
    table.setContentOffset({0, 0});
    drag(2, 300, {-200, 0});
    ASSERT_TRUE(table.indexPathForOpenRow());
    closeIt();
    EXPECT_FALSE(table.indexPathForOpenRow());
    // The open state ends at once, while the buttons may stay until the row has slid back, so
    // their removal is waited for.
    EXPECT_TRUE(platform::testing::waitUntil([&] { return buttons().isEmpty(); }));
  }
  // A widget deletes its children when it is destroyed. The window is a local and the table a
  // fixture member, so the table is detached before the window goes.
  table.setParent(nullptr);
}

TEST_F(RowActions, ReloadingForgetsTheOpenRow) {
  drag(2, 300, {-200, 0});
  // The open row 2 no longer exists after this. Row 0 is the one left, and its cell must not stand
  // at a slid position.
  rows.rows = 1;
  table.reloadData();
  EXPECT_FALSE(table.indexPathForOpenRow());
  EXPECT_EQ(table.cellForRow({0, 0})->x(), 0);
}

TEST_F(RowActions, ATouchSlidesTheRowAsTheMouseDoes) {
  static QPointingDevice* const device = QTest::createTouchDevice();
  QPoint at = rowPoint(2, 300);
  // touchEvent() returns a temporary sequence that sends its points when it is destroyed, so each
  // of these statements delivers one touch event. The ten moves of 20 add up to the same 200 as
  // the mouse drags.
  QTest::touchEvent(window(), device).press(0, at, window());
  for (int i = 1; i <= 10; ++i) {
    platform::testing::fingerPause(16);
    QTest::touchEvent(window(), device).move(0, at - QPoint(20 * i, 0), window());
  }
  QTest::touchEvent(window(), device).release(0, at - QPoint(200, 0), window());
  EXPECT_EQ(table.indexPathForOpenRow(), (ui::IndexPath{0, 2}));
}

TEST_F(RowActions, RightClickAndTheMenuKeyOfferTheSameActions) {
  struct Case {
    const char* what;
    std::function<void(ui::TableViewCell*)> open;
    bool firstSelected;  // opened by keys: they start on its first entry
  };
  const Case cases[] = {
      {"right-click",
       [](ui::TableViewCell* cell) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 10),
                                 cell->mapToGlobal(QPoint(30, 10)));
         QCoreApplication::sendEvent(cell, &event);
       },
       false},
      // The platform turns the Menu key into a keyboard context menu event for the focus widget.
      {"Menu key",
       [](ui::TableViewCell* cell) {
         // Keyboard focus takes effect only in the active window, so the window is activated
         // before setFocus(). A failing ASSERT leaves just this lambda, not the test around it.
         QApplication::setActiveWindow(cell->window());
         cell->setFocus();
         ASSERT_EQ(QApplication::focusWidget(), cell);
         QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
         QCoreApplication::sendEvent(QApplication::focusWidget(), &event);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rows.acted.clear();
    auto* cell = table.cellForRow({0, 8});
    EXPECT_EQ(cell->focusPolicy(), Qt::TabFocus);
    c.open(cell);
    QMenu* menu = nullptr;
    ASSERT_TRUE(platform::testing::waitUntil([&] {
      // Null both when there is no popup and when the popup is not a menu, so the wait goes on
      // until a menu is up.
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr;
    }));
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"Delete", "Rename"}));
    EXPECT_EQ(menu->activeAction(), c.firstSelected ? menu->actions()[0] : nullptr);
    // trigger() runs the action but does not close the menu, so close() follows. The wait after it
    // keeps the next case from picking up this menu as the active popup.
    menu->actions()[0]->trigger();
    menu->close();
    ASSERT_EQ(rows.acted.size(), 1u);
    EXPECT_EQ(rows.acted[0], (std::pair<QString, ui::IndexPath>("delete", {0, 8})));
    ASSERT_TRUE(platform::testing::waitUntil([] { return !QApplication::activePopupWidget(); }));
  }
  auto* plain = table.cellForRow({0, 9});
  // A row without actions is still reached by the keys, as a tap reaches it; it has no menu.
  EXPECT_EQ(plain->focusPolicy(), Qt::TabFocus);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 10),
                          plain->mapToGlobal(QPoint(30, 10)));
  QCoreApplication::sendEvent(plain, &event);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
